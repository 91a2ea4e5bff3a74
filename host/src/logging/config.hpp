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
};

struct FileAppenderConfig {
    std::string path;
    bool append = true;
};

// Fires after a write once the file is larger than `limit` bytes.
struct SizeTrigger {
    std::uint64_t limit = 0;
};

// Archives are `pattern` with "{}" replaced by base (newest) .. base+count-1 (oldest).
struct FixedWindowRoller {
    std::string pattern;
    std::uint32_t base = 0;
    std::uint32_t count = 0;
};

struct DeleteRoller {};

using Roller = std::variant<FixedWindowRoller, DeleteRoller>;

struct RollingFileAppenderConfig {
    std::string path;
    bool append = true;
    SizeTrigger trigger;
    Roller roller;
};

struct AppenderConfig {
    std::string name;
    std::variant<ConsoleAppenderConfig, FileAppenderConfig, RollingFileAppenderConfig> kind;
    std::string pattern;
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

inline constexpr std::string_view default_pattern = "{d} {l} {t} - {m}{n}";

}  // namespace kelmo::logging
