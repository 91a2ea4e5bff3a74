// Start-up of the real host against a minimal GTK + WebKitGTK program opening one window on the
// same page of the same asset set: from the process start to the (splash) window's first draw,
// and to the (main) window's page loaded. Every start is a first start in a fresh home, on one
// session bus for the whole run; each program's whole process tree is ended and reaped before
// the next start, and the order of the two turns from round to round.
//
// xvfb-run -a -s "-screen 0 2560x1600x24" bench_startup [--rounds=N]

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>

#include <fmt/format.h>

#include "process_tree.hpp"
#include "rounds.hpp"
#include "watched_host.hpp"

namespace {

using namespace kelmo::bench;
using framework::bench::Measure;

// Every report of a side's starts, in seconds from the start: where its time went.
using Phases = std::map<std::string, std::vector<double>>;

// Seconds from the start to the program's report of event.
Measure time_to(const SessionBus& bus, const fs::path& program, std::vector<std::string> args, const char* event,
                Phases& phases) {
    return [&bus, program, args, event, &phases]() -> std::expected<double, std::string> {
        Sandbox sandbox;
        std::vector<std::string> argv = {sandbox.install(program).string()};
        argv.insert(argv.end(), args.begin(), args.end());
        Started started(bus, argv, sandbox.env(bus), sandbox.root() / "stderr.txt", true);
        auto ns = started.wait_report(event, std::chrono::seconds(60));
        started.end();
        if (!ns) {
            return std::unexpected(ns.error());
        }
        for (const auto& [name, at] : started.reports()) {
            phases[name].push_back(static_cast<double>(at) / 1e9);
        }
        return static_cast<double>(*ns) / 1e9;
    };
}

void print_phases(std::string_view side, Phases phases) {
    std::vector<std::pair<double, std::string>> medians;
    for (auto& [name, times] : phases) {
        medians.emplace_back(framework::bench::spread_of(times).median, name);
    }
    std::ranges::sort(medians);
    std::string text;
    for (const auto& [at, name] : medians) {
        text += fmt::format("{}{} {:.1f}", text.empty() ? "" : ", ", name, at * 1e3);
    }
    fmt::print("  {} reported (medians, ms from the start): {}\n", side, text);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0 && std::strcmp(argv[2], "host") == 0) {
        run_watched_host();
    }
    framework::bench::stop_on_signals();
    const int rounds = framework::bench::rounds_option(argc, argv, 15);
    const SessionBus bus;
    const fs::path self = fs::canonical("/proc/self/exe");
    const fs::path peer = self.parent_path() / "bench_minimal_webkit";
    fmt::print("{}\n", framework::bench::load_text());
    using framework::bench::milliseconds;
    using framework::bench::print_ratio;
    using framework::bench::run_rounds;
    for (const auto& [figure, event, page, width, height] :
         {std::tuple{"start to splash window drawn", "drawn", "splashscreen_cube.html", "1200", "820"},
          std::tuple{"start to main page loaded", "loaded", "index.html", "1920", "1080"}}) {
        Phases host_phases;
        Phases peer_phases;
        const auto rounds_run = run_rounds(rounds, {{"host", time_to(bus, self, {"--child", "host"}, event, host_phases)},
                                                    {"peer", time_to(bus, peer, {page, width, height}, event, peer_phases)}});
        print_ratio(figure, rounds_run, 0, 1, milliseconds);
        print_phases("host", host_phases);
        print_phases("peer", peer_phases);
    }
    fmt::print("{}\n", framework::bench::load_text());
    return framework::bench::stopped() ? 1 : 0;
}
