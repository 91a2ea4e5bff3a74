#pragma once
// Side-by-side measurements on a shared machine: every round measures each side once, the order
// turning from round to round, and a figure is the median of the rounds' ratios with its spread.
// A load that comes and goes then falls on both sides alike, and shows in the spread.

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace framework::bench {

// One measurement of one side where lower is better (seconds, bytes), or why it failed.
using Measure = std::function<std::expected<double, std::string>()>;

struct Side {
    std::string name;
    Measure measure;
};

struct Rounds {
    std::vector<std::string> names;
    std::vector<std::vector<double>> values;  // [side][round]
};

// From now on SIGINT and SIGTERM stop the rounds between two measurements, so that the programs
// and folders of the measurement under way are still ended and removed; a closed standard output
// ends nothing either. First thing in a benchmark's main.
void stop_on_signals();

// Round r measures the sides starting from side r % count. A failed measurement or a stop signal
// stops this and every later run early (its text goes to standard error), so that the
// program can still end what it started; the rounds so far are kept.
Rounds run_rounds(int count, const std::vector<Side>& sides);

// Whether the rounds were stopped: the program's exit status should then say so.
bool stopped();

struct Spread {
    double median = 0;
    double q1 = 0;
    double q3 = 0;
    double min = 0;
    double max = 0;
};
Spread spread_of(std::vector<double> values);

// time: ours / peer, lower is better; throughput: peer / ours (the inverse of the times), higher
// is better.
enum class Ratio { time, throughput };

struct Unit {
    std::string_view name;
    double per_base;  // units in one second or one byte
};
inline constexpr Unit milliseconds{"ms", 1e3};
inline constexpr Unit mebibytes{"MiB", 1.0 / (1024 * 1024)};

// The medians of both sides and the ratio of ours to the peer, taken round by round.
void print_ratio(std::string_view figure, const Rounds& rounds, std::size_t ours, std::size_t peer, Unit unit,
                 Ratio ratio = Ratio::time);

// The machine's load average and core count, to print beside the figures.
std::string load_text();

// Takes "name=value" out of the arguments and gives the value.
std::optional<std::string> take_option(int& argc, char** argv, std::string_view name);

// --rounds=N, else fallback.
int rounds_option(int& argc, char** argv, int fallback);

}  // namespace framework::bench
