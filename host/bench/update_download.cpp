// Update download and signature check: an 8 MB package from a local HTTP server, read piece by
// piece with its progress payloads and verified against a minisign signature, beside the curl
// tool downloading the same file and minisign -V verifying it, in the same run.

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "http_server.hpp"
#include "updater/events.hpp"
#include "updater/http_fetch.hpp"
#include "updater/signature.hpp"
#include "updater_packages.hpp"

namespace {

namespace fs = std::filesystem;
using namespace framework;

struct Setup {
    testing::HttpServer server;
    testing::Signer signer;
    std::string package;
    std::string signature;
    std::string public_key;
    fs::path folder;

    Setup() {
        std::mt19937 random(7);
        package.resize(8 << 20);
        for (auto& c : package) {
            c = static_cast<char>(random());
        }
        package[0] = 'M';
        package[1] = 'Z';
        signature = signer.sign(package);
        public_key = signer.public_key();
        server.route("/package.exe", package, "application/octet-stream");
        folder = signer.dir();
        // The peer's files: the signature and key as minisign keeps them.
        testing::write_whole(folder / "peer.minisig", testing::read_whole(folder / "package.minisig"));
    }
};

Setup& setup() {
    static auto* s = new Setup;
    return *s;
}

void BM_UpdaterDownloadAndVerify(benchmark::State& state) {
    auto& s = setup();
    for (auto _ : state) {
        std::size_t pieces = 0;
        auto answer = updater::fetch({s.server.url("127.0.0.1", "/package.exe"), "application/octet-stream", 5,
                                      [&](std::size_t piece, std::optional<std::string_view> length) {
                                          auto payload = updater::progress_payload(
                                              piece, length ? updater::content_length_value(*length) : std::nullopt);
                                          benchmark::DoNotOptimize(payload);
                                          ++pieces;
                                      }});
        if (!answer || answer->body.size() != s.package.size()) {
            state.SkipWithError("download failed");
            break;
        }
        if (!updater::verify_signature(answer->body, s.public_key, s.signature)) {
            state.SkipWithError("signature refused");
            break;
        }
        benchmark::DoNotOptimize(pieces);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.package.size()));
}
BENCHMARK(BM_UpdaterDownloadAndVerify)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlAndMinisign(benchmark::State& state) {
    auto& s = setup();
    const auto file = (s.folder / "peer.exe").string();
    const auto command = fmt::format("curl -s -f -o {0} {1} && minisign -V -q -p {2}/key.pub -x {3}/peer.minisig -m {0}",
                                     file, s.server.url("127.0.0.1", "/package.exe"), s.folder.string(),
                                     s.folder.string());
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("curl or minisign failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.package.size()));
}
// The peer works in child processes, so only wall time compares.
BENCHMARK(BM_CurlAndMinisign)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
