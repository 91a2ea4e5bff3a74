#include "logging/units.hpp"

#include <array>
#include <cctype>
#include <limits>
#include <string>
#include <utility>

namespace kelmo::logging {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && is_blank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Reads leading digits into `value`; false when there are none or they overflow.
bool take_number(std::string_view& s, std::uint64_t& value) {
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    std::size_t n = 0;
    value = 0;
    while (n < s.size() && std::isdigit(static_cast<unsigned char>(s[n]))) {
        const auto digit = static_cast<std::uint64_t>(s[n] - '0');
        if (value > (max - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
        ++n;
    }
    s.remove_prefix(n);
    return n > 0;
}

bool multiply(std::uint64_t a, std::uint64_t b, std::uint64_t& out) {
    return !__builtin_mul_overflow(a, b, &out);
}

}  // namespace

std::optional<std::uint64_t> parse_size(std::string_view text) {
    auto rest = trim(text);
    std::uint64_t number = 0;
    if (!take_number(rest, number)) {
        return std::nullopt;
    }
    std::string unit;
    for (char c : trim(rest)) {
        unit += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    static constexpr std::array<std::pair<std::string_view, unsigned>, 9> units{{
        {"b", 0}, {"kb", 1}, {"kib", 1}, {"mb", 2}, {"mib", 2},
        {"gb", 3}, {"gib", 3}, {"tb", 4}, {"tib", 4},
    }};
    unsigned power = 0;
    if (!unit.empty()) {
        auto found = false;
        for (const auto& [name, p] : units) {
            if (unit == name) {
                power = p;
                found = true;
            }
        }
        if (!found) {
            return std::nullopt;
        }
    }
    std::uint64_t result = number;
    for (unsigned i = 0; i < power; ++i) {
        if (!multiply(result, 1024, result)) {
            return std::nullopt;
        }
    }
    return result;
}

std::optional<Interval> parse_interval(std::string_view text) {
    auto rest = trim(text);
    std::uint64_t number = 0;
    if (!take_number(rest, number) || number == 0 ||
        number > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    std::string unit;
    for (char c : trim(rest)) {
        unit += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (unit.size() > 1 && unit.ends_with('s')) {
        unit.pop_back();
    }
    static constexpr std::array<std::pair<std::string_view, TimeUnit>, 7> units{{
        {"second", TimeUnit::second}, {"minute", TimeUnit::minute}, {"hour", TimeUnit::hour},
        {"day", TimeUnit::day}, {"week", TimeUnit::week}, {"month", TimeUnit::month},
        {"year", TimeUnit::year},
    }};
    if (unit.empty()) {
        return Interval{static_cast<std::uint32_t>(number), TimeUnit::second};
    }
    for (const auto& [name, value] : units) {
        if (unit == name) {
            return Interval{static_cast<std::uint32_t>(number), value};
        }
    }
    return std::nullopt;
}

std::optional<std::chrono::nanoseconds> parse_duration(std::string_view text) {
    // Units are case-sensitive: "M" is a month, "m" a minute.
    static constexpr std::uint64_t second = 1'000'000'000;
    static constexpr std::array<std::pair<std::string_view, std::uint64_t>, 36> units{{
        {"nanos", 1}, {"nsec", 1}, {"ns", 1},
        {"usec", 1'000}, {"us", 1'000}, {"\u00b5s", 1'000},
        {"millis", 1'000'000}, {"msec", 1'000'000}, {"ms", 1'000'000},
        {"seconds", second}, {"second", second}, {"secs", second}, {"sec", second}, {"s", second},
        {"minutes", 60 * second}, {"minute", 60 * second}, {"mins", 60 * second},
        {"min", 60 * second}, {"m", 60 * second},
        {"hours", 3600 * second}, {"hour", 3600 * second}, {"hrs", 3600 * second},
        {"hr", 3600 * second}, {"h", 3600 * second},
        {"days", 86400 * second}, {"day", 86400 * second}, {"d", 86400 * second},
        {"weeks", 604800 * second}, {"week", 604800 * second}, {"w", 604800 * second},
        {"months", 2'630'016 * second}, {"month", 2'630'016 * second}, {"M", 2'630'016 * second},
        {"years", 31'557'600 * second}, {"year", 31'557'600 * second}, {"y", 31'557'600 * second},
    }};
    auto rest = trim(text);
    if (rest.empty()) {
        return std::nullopt;
    }
    std::uint64_t total = 0;
    while (!rest.empty()) {
        std::uint64_t number = 0;
        if (!take_number(rest, number)) {
            return std::nullopt;
        }
        rest = trim(rest);
        std::size_t n = 0;
        while (n < rest.size() && !is_blank(rest[n]) &&
               !std::isdigit(static_cast<unsigned char>(rest[n]))) {
            ++n;
        }
        const auto unit = rest.substr(0, n);
        rest = trim(rest.substr(n));
        std::uint64_t scale = 0;
        for (const auto& [name, nanos] : units) {
            if (unit == name) {
                scale = nanos;
            }
        }
        std::uint64_t part = 0;
        if (scale == 0 || !multiply(number, scale, part) ||
            __builtin_add_overflow(total, part, &total) ||
            total > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
    }
    return std::chrono::nanoseconds{static_cast<std::int64_t>(total)};
}

}  // namespace kelmo::logging
