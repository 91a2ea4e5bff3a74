/*
 * Measures the sides in interleaved rounds and turns the values into medians, quartiles and
 * round-by-round ratios. A failed measurement or a stop signal sets a process-wide flag that
 * nothing here clears, so later calls of run_rounds return without measuring. Equal indexes in two
 * sides' values mean the same round, and print_ratio relies on that pairing.
 */
#include "rounds.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <fmt/format.h>

namespace framework::bench {

namespace {

volatile std::sig_atomic_t stop_signal = 0;
bool failed = false;

void on_stop_signal(int signal) { stop_signal = signal; }

}  // namespace

void stop_on_signals() {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

bool stopped() { return failed || stop_signal != 0; }

Rounds run_rounds(int count, const std::vector<Side>& sides) {
    Rounds rounds;
    for (const Side& side : sides) {
        rounds.names.push_back(side.name);
    }
    rounds.values.resize(sides.size());
    for (int round = 0; round < count && !stopped(); ++round) {
        // The check before each measurement can end a round halfway, leaving some sides one value
        // longer than others.
        for (std::size_t k = 0; k < sides.size() && !stopped(); ++k) {
            // With two sides, round 0 goes 0, 1 and round 1 goes 1, 0, so neither side is always
            // first.
            const std::size_t side = (static_cast<std::size_t>(round) + k) % sides.size();
            auto value = sides[side].measure();
            if (!value) {
                fmt::print(stderr, "{}, round {}: {}\n", sides[side].name, round + 1, value.error());
                failed = true;
            } else {
                rounds.values[side].push_back(*value);
            }
        }
    }
    return rounds;
}

namespace {

// Linear between the closest ranks, as most statistics tools do.
double quantile(const std::vector<double>& sorted, double q) {
    // Needs a sorted, non-empty vector. For 10, 20, 30, 40 and q = 0.25, at is 0.75, so the result
    // lies three quarters of the way from 10 to 20: 17.5.
    const double at = q * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(at));
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (sorted[above] - sorted[below]) * (at - static_cast<double>(below));
}

}  // namespace

// Sorts its own copy: the caller's values must keep their round order for the pairing.
Spread spread_of(std::vector<double> values) {
    if (values.empty()) {
        return {};
    }
    std::ranges::sort(values);
    return {quantile(values, 0.5), quantile(values, 0.25), quantile(values, 0.75), values.front(), values.back()};
}

void print_ratio(std::string_view figure, const Rounds& rounds, std::size_t ours, std::size_t peer, Unit unit,
                 Ratio ratio) {
    const auto& a = rounds.values[ours];
    const auto& b = rounds.values[peer];
    std::vector<double> ratios;
    for (std::size_t r = 0; r < a.size() && r < b.size(); ++r) {
        ratios.push_back(ratio == Ratio::time ? a[r] / b[r] : b[r] / a[r]);
    }
    if (ratios.empty()) {
        fmt::print("{}: no complete round\n", figure);
        return;
    }
    // The median of the ratios can differ from the ratio of the medians: ours 1, 2, 9 against peer
    // 1, 4, 3 gives ratios 1, 0.5, 3 and median 1, though the medians are 2 and 3.
    const Spread s = spread_of(ratios);
    fmt::print("{}: {} {:.4g} {}, {} {:.4g} {} (medians of {} rounds)\n", figure, rounds.names[ours],
               spread_of(a).median * unit.per_base, unit.name, rounds.names[peer], spread_of(b).median * unit.per_base,
               unit.name, ratios.size());
    fmt::print("  {} {}/{}: {:.3f}x  (IQR {:.3f}-{:.3f}, min-max {:.3f}-{:.3f})\n",
               ratio == Ratio::time ? "ratio" : "throughput ratio", rounds.names[ours], rounds.names[peer], s.median,
               s.q1, s.q3, s.min, s.max);
    std::fflush(stdout);
}

std::string load_text() {
    std::ifstream in("/proc/loadavg");
    double one = 0;
    double five = 0;
    double fifteen = 0;
    in >> one >> five >> fifteen;
    return fmt::format("load average {:.1f} {:.1f} {:.1f} on {} cores", one, five, fifteen, sysconf(_SC_NPROCESSORS_ONLN));
}

std::optional<std::string> take_option(int& argc, char** argv, std::string_view name) {
    const std::string prefix = std::string(name) + "=";
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.starts_with(prefix)) {
            std::string value(arg.substr(prefix.size()));
            // The copy includes the null pointer at argv[argc], so the shortened list still ends
            // with one. Only the first match is taken out.
            std::copy(argv + i + 1, argv + argc + 1, argv + i);
            --argc;
            return value;
        }
    }
    return std::nullopt;
}

int rounds_option(int& argc, char** argv, int fallback) {
    auto value = take_option(argc, argv, "--rounds");
    // atoi gives 0 for text without a leading number, so "--rounds=abc" ends at the fallback, as
    // zero and negative counts do.
    const int rounds = value ? std::atoi(value->c_str()) : fallback;
    return rounds > 0 ? rounds : fallback;
}

}  // namespace framework::bench
