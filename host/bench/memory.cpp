// Memory of the whole process tree (the program and all its WebKit or Chromium processes, the
// proportional set size from /proc/<pid>/smaps_rollup) with the main page shown: the real host
// against a minimal GTK + WebKitGTK program showing the same built page, and against Chromium in
// app mode showing the same build output from a local HTTP server, where Chromium is installed.
// Each is read once its page has loaded and the program has settled.
//
// xvfb-run -a -s "-screen 0 2560x1600x24" bench_memory [--rounds=N] [--settle=SECONDS]

#include <unistd.h>

#include <cstring>
#include <map>
#include <thread>

#include <fmt/format.h>

#include "keep_alive_server.hpp"
#include "process_tree.hpp"
#include "rounds.hpp"
#include "watched_host.hpp"

namespace {

using namespace kelmo::bench;
using framework::bench::Measure;
using Memory = std::vector<ProcessMemory>;

// What a side's rounds saw beside their figure: the tree's resident pages counted once in every
// round, and the processes of the last.
struct Seen {
    std::vector<double> resident_once;
    Memory last;
};

constexpr auto load_wait = std::chrono::seconds(60);

struct Run {
    const SessionBus& bus;
    std::chrono::seconds settle;
};

std::expected<double, std::string> settled_total(const Run& run, Started& started, Seen& seen) {
    std::this_thread::sleep_for(run.settle);
    if (!started.running()) {
        return std::unexpected(std::string("the program ended before its memory was read"));
    }
    seen.last = started.memory();
    if (auto once = started.resident_once()) {
        seen.resident_once.push_back(static_cast<double>(*once));
    }
    std::int64_t pss = 0;
    for (const auto& process : seen.last) {
        pss += process.pss_bytes;
    }
    return static_cast<double>(pss);
}

// A program of ours: read once it reports its main page loaded.
Measure reporting(const Run& run, const fs::path& program, std::vector<std::string> args, Seen& seen) {
    return [&run, program, args, &seen]() -> std::expected<double, std::string> {
        Sandbox sandbox;
        std::vector<std::string> argv = {sandbox.install(program).string()};
        argv.insert(argv.end(), args.begin(), args.end());
        Started started(run.bus, argv, sandbox.env(run.bus), sandbox.root() / "stderr.txt", true);
        if (auto loaded = started.wait_report("loaded", load_wait); !loaded) {
            return std::unexpected(loaded.error());
        }
        return settled_total(run, started, seen);
    };
}

// Chromium on its own profile: read once its page has asked for nothing for two seconds.
Measure chromium(const Run& run, const fs::path& program, Seen& seen) {
    return [&run, program, &seen]() -> std::expected<double, std::string> {
        Sandbox sandbox;
        framework::bench::KeepAliveServer server(fs::path(KELMO_UI_DIST));
        std::vector<std::string> argv = {program.string(), "--app=" + server.url("/index.html"),
                                         "--user-data-dir=" + (sandbox.root() / "profile").string(),
                                         "--no-first-run", "--disable-background-networking",
                                         "--disable-component-update", "--disable-sync",
                                         "--disable-features=Translate", "--window-size=1920,1080"};
        if (geteuid() == 0) {
            argv.push_back("--no-sandbox");
        }
        Started started(run.bus, argv, sandbox.env(run.bus), sandbox.root() / "stderr.txt", false);
        const auto deadline = std::chrono::steady_clock::now() + load_wait;
        while (server.requests() == 0 || std::chrono::steady_clock::now() - server.last_request() < std::chrono::seconds(2)) {
            if (std::chrono::steady_clock::now() > deadline || !started.running()) {
                return std::unexpected(std::string("Chromium did not load the page"));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return settled_total(run, started, seen);
    };
}

void print_processes(std::string_view side, const Memory& memory) {
    // PSS, by process name
    std::map<std::string, std::pair<int, std::int64_t>> by_name;
    for (const auto& process : memory) {
        auto& [count, bytes] = by_name[process.name];
        ++count;
        bytes += process.pss_bytes;
    }
    std::string text;
    for (const auto& [name, entry] : by_name) {
        text += fmt::format("{}{} x{} {:.1f} MiB", text.empty() ? "" : ", ", name, entry.first,
                            static_cast<double>(entry.second) / (1024 * 1024));
    }
    fmt::print("  {} in the last round: {}\n", side, text);
}

std::optional<fs::path> installed_chromium() {
    for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
        if (::access(path, X_OK) == 0) {
            return fs::path(path);
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0 && std::strcmp(argv[2], "host") == 0) {
        run_watched_host();
    }
    framework::bench::stop_on_signals();
    const int rounds = framework::bench::rounds_option(argc, argv, 7);
    const auto settle = framework::bench::take_option(argc, argv, "--settle");
    const SessionBus bus;
    const Run run{bus, std::chrono::seconds(settle ? std::atoi(settle->c_str()) : 5)};
    const fs::path self = fs::canonical("/proc/self/exe");
    std::vector<Seen> seen(3);
    std::vector<framework::bench::Side> sides = {
        {"host", reporting(run, self, {"--child", "host"}, seen[0])},
        {"minimal WebKit",
         reporting(run, self.parent_path() / "bench_minimal_webkit", {"index.html", "1920", "1080"}, seen[1])}};
    const auto chromium_path = installed_chromium();
    if (chromium_path) {
        sides.push_back({"Chromium", chromium(run, *chromium_path, seen[2])});
    } else {
        fmt::print("Chromium is not installed: no figure against it\n");
    }
    fmt::print("{}\n", framework::bench::load_text());
    const auto pss = framework::bench::run_rounds(rounds, sides);
    // Pages shared with other programs of the machine (other WebKit processes above all) lower
    // the PSS; the tree's pages counted once do not depend on them.
    framework::bench::Rounds once{pss.names, {}};
    for (std::size_t side = 0; side < sides.size(); ++side) {
        once.values.push_back(seen[side].resident_once);
    }
    using framework::bench::mebibytes;
    for (std::size_t peer = 1; peer < sides.size(); ++peer) {
        framework::bench::print_ratio("PSS of the process tree, main page shown", pss, 0, peer, mebibytes);
        if (!once.values[0].empty()) {
            framework::bench::print_ratio("resident pages of the same tree, each counted once", once, 0, peer, mebibytes);
        }
    }
    for (std::size_t side = 0; side < sides.size(); ++side) {
        print_processes(sides[side].name, seen[side].last);
    }
    fmt::print("{}\n", framework::bench::load_text());
    return framework::bench::stopped() ? 1 : 0;
}
