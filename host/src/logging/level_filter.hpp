#pragma once
// Level thresholds as the log configuration names them.

#include <cstdint>
#include <optional>
#include <string_view>

#include "logging/log.hpp"

namespace kelmo::logging {

// off lets nothing through; trace lets everything through.
enum class LevelFilter : std::uint8_t { off = 0, error, warn, info, debug, trace };

constexpr bool passes(log::Level level, LevelFilter filter) {
    return static_cast<std::uint8_t>(level) <= static_cast<std::uint8_t>(filter);
}

// "off", "error", "warn", "info", "debug", "trace" in any case.
std::optional<LevelFilter> parse_level_filter(std::string_view text);

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE".
std::string_view level_name(log::Level level);

}  // namespace kelmo::logging
