/*
 * Turns one registered Google Benchmark into a figure in seconds. The returned measure runs
 * whatever matches the pattern with a fresh Capture as its reporter, insists on exactly one run
 * and converts that run's result.
 */
#include "benchmark_side.hpp"

#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

namespace framework::bench {
namespace {

// Keeps the runs instead of printing them.
class Capture : public benchmark::BenchmarkReporter {
public:
    // False would make the library skip the benchmarks.
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override { runs_.insert(runs_.end(), runs.begin(), runs.end()); }

    const std::vector<Run>& runs() const { return runs_; }

private:
    std::vector<Run> runs_;
};

}  // namespace

Measure benchmark_side(std::string name_pattern) {
    return [name_pattern]() -> std::expected<double, std::string> {
        Capture capture;
        benchmark::RunSpecifiedBenchmarks(&capture, name_pattern);
        if (capture.runs().size() != 1) {
            return std::unexpected(std::to_string(capture.runs().size()) + " benchmarks ran for " + name_pattern);
        }
        const auto& run = capture.runs().front();
        if (run.error_occurred) {
            return std::unexpected(run.error_message);
        }
        // The rate is inverted: 500 items per second give 0.002 s an item.
        if (auto items = run.counters.find("items_per_second"); items != run.counters.end() && items->second > 0) {
            return 1.0 / items->second;
        }
        // The time is in the run's own unit: 2,000,000 ns divided by 1e9 is 0.002 s.
        return run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    };
}

}  // namespace framework::bench
