#pragma once
// Sizes ("10mb"), durations ("1m 30s") and rolling intervals ("1 day") as a log configuration writes them.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "logging/config.hpp"

namespace kelmo::logging {

// Digits, optional blanks and a unit (b, kb/kib, mb/mib, gb/gib, tb/tib, any case); every unit
// is a power of 1024 and no unit means bytes. Empty on anything else or on overflow.
std::optional<std::uint64_t> parse_size(std::string_view text);

// A number above zero with an optional unit (second, minute, hour, day, week, month, year, each
// also plural, any case); no unit means seconds ("1 day", "6 hours", "30").
std::optional<Interval> parse_interval(std::string_view text);

// One or more numbers each followed by a unit ("60 seconds", "1m 30s", "500ms").
std::optional<std::chrono::nanoseconds> parse_duration(std::string_view text);

}  // namespace kelmo::logging
