// Start-up of the real host against a minimal GTK + WebKitGTK program opening one window on the
// same page of the same asset set: from the process start to the (splash) window's first draw,
// and to the (main) window's page loaded. Every start is a first start in a fresh home, on one
// session bus for the whole run; each program's whole process tree is ended and reaped before
// the next start, and the order of the two turns from round to round.
//
// xvfb-run -a -s "-screen 0 2560x1600x24" bench_startup [--rounds=N]

#include <cstring>

#include <fmt/format.h>

#include "process_tree.hpp"
#include "rounds.hpp"
#include "watched_host.hpp"

namespace {

using namespace kelmo::bench;
using framework::bench::Measure;

// Seconds from the start to the program's report of event.
Measure time_to(const SessionBus& bus, const fs::path& program, std::vector<std::string> args, const char* event) {
    return [&bus, program, args, event]() -> std::expected<double, std::string> {
        Sandbox sandbox;
        std::vector<std::string> argv = {sandbox.install(program).string()};
        argv.insert(argv.end(), args.begin(), args.end());
        Started started(argv, sandbox.env(bus), sandbox.root() / "stderr.txt", true);
        auto ns = started.wait_report(event, std::chrono::seconds(60));
        started.end();
        if (!ns) {
            return std::unexpected(ns.error());
        }
        return static_cast<double>(*ns) / 1e9;
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0 && std::strcmp(argv[2], "host") == 0) {
        run_watched_host();
    }
    const int rounds = framework::bench::rounds_option(argc, argv, 15);
    adopt_orphans();
    const SessionBus bus;
    const fs::path self = fs::canonical("/proc/self/exe");
    const fs::path peer = self.parent_path() / "bench_minimal_webkit";
    fmt::print("{}\n", framework::bench::load_text());
    using framework::bench::milliseconds;
    using framework::bench::print_ratio;
    using framework::bench::run_rounds;
    const auto splash = run_rounds(rounds, {{"host", time_to(bus, self, {"--child", "host"}, "drawn")},
                                            {"peer", time_to(bus, peer, {"splashscreen_cube.html", "1200", "820"}, "drawn")}});
    print_ratio("start to splash window drawn", splash, 0, 1, milliseconds);
    const auto main_page = run_rounds(rounds, {{"host", time_to(bus, self, {"--child", "host"}, "loaded")},
                                               {"peer", time_to(bus, peer, {"index.html", "1920", "1080"}, "loaded")}});
    print_ratio("start to main page loaded", main_page, 0, 1, milliseconds);
    fmt::print("{}\n", framework::bench::load_text());
    return 0;
}
