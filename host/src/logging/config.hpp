#pragma once
// The log configuration as plain values, read from the YAML file by config_reader.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "logging/level_filter.hpp"

namespace kelmo::logging {

enum class ConsoleTarget : std::uint8_t { stdout_stream, stderr_stream };

struct ConsoleAppenderConfig {
    ConsoleTarget target = ConsoleTarget::stdout_stream;
    bool tty_only = false;  // writes nothing unless the stream is a terminal
};

struct FileAppenderConfig {
    std::string path;
    bool append = true;
};

// Fires after a write once the file is larger than `limit` bytes.
struct SizeTrigger {
    std::uint64_t limit = 0;
};

enum class TimeUnit : std::uint8_t { second, minute, hour, day, week, month, year };

struct Interval {
    std::uint32_t count = 1;
    TimeUnit unit = TimeUnit::second;
};

// Fires before a write once the clock has reached the next boundary of the interval in local
// time. `modulate` aligns the boundaries to multiples of the interval within the next larger
// unit (every 6 hours: 0:00, 6:00, 12:00, 18:00); otherwise the first boundary is the current
// unit's start plus the interval. Each boundary is put off by a random 0 .. max_random_delay-1
// seconds.
struct TimeTrigger {
    Interval interval;
    bool modulate = false;
    std::uint32_t max_random_delay = 0;
};

// Fires once, when the program starts, if the file then holds at least `min_size` bytes.
struct OnStartupTrigger {
    std::uint64_t min_size = 1;
};

using Trigger = std::variant<SizeTrigger, TimeTrigger, OnStartupTrigger>;

// Archives are `pattern` with "{}" replaced by base (newest) .. base+count-1 (oldest); a pattern
// ending in ".gz" makes them gzip files.
struct FixedWindowRoller {
    std::string pattern;
    std::uint32_t base = 0;
    std::uint32_t count = 0;
    bool gzip = false;
};

struct DeleteRoller {};

using Roller = std::variant<FixedWindowRoller, DeleteRoller>;

struct RollingFileAppenderConfig {
    std::string path;
    bool append = true;
    Trigger trigger;
    Roller roller;
};

struct PatternEncoder {
    std::string pattern = "{d} {l} {t} - {m}{n}";
};

// One JSON object per line.
struct JsonEncoder {};

using EncoderConfig = std::variant<PatternEncoder, JsonEncoder>;

struct AppenderConfig {
    std::string name;
    std::variant<ConsoleAppenderConfig, FileAppenderConfig, RollingFileAppenderConfig> kind;
    EncoderConfig encoder;
    std::vector<LevelFilter> thresholds;
};

struct LoggerConfig {
    std::string name;
    std::optional<LevelFilter> level;  // empty: the parent's level
    std::vector<std::string> appenders;
    bool additive = true;
};

struct RootConfig {
    LevelFilter level = LevelFilter::debug;
    std::vector<std::string> appenders;
};

struct Config {
    std::optional<std::chrono::nanoseconds> refresh_rate;
    std::vector<AppenderConfig> appenders;
    RootConfig root;
    std::vector<LoggerConfig> loggers;
};


}  // namespace kelmo::logging
