// The update's download and signature check, in the same run as their peers:
// - an 8 MB package from a local HTTP server, read piece by piece with its progress payloads and
//   verified against its minisign signature, against the curl tool downloading the same file and
//   minisign -V verifying it;
// - the pre-hashed signature check of a 100 MB package held in memory, as the updater does it,
//   against minisign -V checking the same file (in the page cache).
//
// bench_update_download [--rounds=N]

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "child_process.hpp"
#include "benchmark_side.hpp"
#include "http_server.hpp"
#include "rounds.hpp"
#include "updater/events.hpp"
#include "updater/http_fetch.hpp"
#include "updater/signature.hpp"
#include "updater_packages.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace framework;

// Random bytes that start like a Windows program, signed by minisign as package.minisig.
struct Package {
    explicit Package(std::size_t size) {
        std::mt19937_64 random(7);
        content.resize(size);
        for (std::size_t i = 0; i + 8 <= size; i += 8) {
            const std::uint64_t word = random();
            std::memcpy(content.data() + i, &word, 8);
        }
        content[0] = 'M';
        content[1] = 'Z';
        signature = signer.sign(content);
        public_key = signer.public_key();
    }

    fs::path file() const { return signer.dir() / "package"; }
    fs::path signature_file() const { return signer.dir() / "package.minisig"; }
    fs::path key_file() const { return signer.dir() / "key.pub"; }

    testing::Signer signer;
    std::string content;
    std::string signature;
    std::string public_key;
};

struct Download {
    Package package{8 << 20};
    testing::HttpServer server;
    Download() { server.route("/package.exe", package.content, "application/octet-stream"); }
};

Download* download = nullptr;
Package* large = nullptr;

void updater_download_and_verify(benchmark::State& state) {
    for (auto _ : state) {
        std::size_t pieces = 0;
        auto answer = updater::fetch({download->server.url("127.0.0.1", "/package.exe"), "application/octet-stream", 5,
                                      [&](std::size_t piece, std::optional<std::string_view> length) {
                                          auto payload = updater::progress_payload(
                                              piece, length ? updater::content_length_value(*length) : std::nullopt);
                                          benchmark::DoNotOptimize(payload);
                                          ++pieces;
                                      }});
        if (!answer || answer->body.size() != download->package.content.size()) {
            state.SkipWithError("download failed");
            break;
        }
        if (!updater::verify_signature(answer->body, download->package.public_key, download->package.signature)) {
            state.SkipWithError("signature refused");
            break;
        }
        benchmark::DoNotOptimize(pieces);
    }
}

void curl_and_minisign(benchmark::State& state) {
    const auto& p = download->package;
    const auto file = (p.signer.dir() / "peer.exe").string();
    const auto command = fmt::format("curl -s -f -o {0} {1} && minisign -V -q -p {2} -x {3} -m {0}", file,
                                     download->server.url("127.0.0.1", "/package.exe"), p.key_file().string(),
                                     p.signature_file().string());
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("curl or minisign failed");
            break;
        }
    }
}

void updater_signature_check(benchmark::State& state) {
    for (auto _ : state) {
        if (!updater::verify_signature(large->content, large->public_key, large->signature)) {
            state.SkipWithError("signature refused");
            break;
        }
    }
}

// Started without a shell, which would be most of the time of a small file.
void minisign_verify(benchmark::State& state) {
    std::vector<std::string> args = {"minisign", "-V", "-q", "-p", large->key_file().string(),
                                     "-x", large->signature_file().string(), "-m", large->file().string()};
    auto argv = framework::testing::c_strings(args);
    for (auto _ : state) {
        pid_t pid = -1;
        int status = -1;
        if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || status != 0) {
            state.SkipWithError("minisign failed");
            break;
        }
    }
}

// The peers work in child processes, so only real time compares.
BENCHMARK(updater_download_and_verify)->UseRealTime();
BENCHMARK(curl_and_minisign)->UseRealTime();
BENCHMARK(updater_signature_check)->UseRealTime();
BENCHMARK(minisign_verify)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    using namespace framework::bench;
    stop_on_signals();
    const int rounds = rounds_option(argc, argv, 11);
    benchmark::Initialize(&argc, argv);
    download = new Download;
    large = new Package(100 << 20);
    fmt::print("{}\n", load_text());
    const auto fetched = run_rounds(rounds, {{"updater", benchmark_side("^updater_download_and_verify/")},
                                             {"curl + minisign", benchmark_side("^curl_and_minisign/")}});
    print_ratio("8 MB package downloaded and verified", fetched, 0, 1, milliseconds);
    const auto checked = run_rounds(rounds, {{"updater", benchmark_side("^updater_signature_check/")},
                                             {"minisign -V", benchmark_side("^minisign_verify/")}});
    print_ratio("100 MB package's signature checked", checked, 0, 1, milliseconds);
    delete large;
    delete download;
    fmt::print("{}\n", load_text());
    return framework::bench::stopped() ? 1 : 0;
}
