#include "logging/level_filter.hpp"

#include <array>
#include <cctype>
#include <utility>

namespace kelmo::logging {

namespace {
bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) {
            return false;
        }
    }
    return true;
}
}  // namespace

std::optional<LevelFilter> parse_level_filter(std::string_view text) {
    static constexpr std::array<std::pair<std::string_view, LevelFilter>, 6> names{{
        {"off", LevelFilter::off},
        {"error", LevelFilter::error},
        {"warn", LevelFilter::warn},
        {"info", LevelFilter::info},
        {"debug", LevelFilter::debug},
        {"trace", LevelFilter::trace},
    }};
    for (const auto& [name, filter] : names) {
        if (same_ignoring_case(text, name)) {
            return filter;
        }
    }
    return std::nullopt;
}

std::string_view level_name(log::Level level) {
    switch (level) {
        case log::Level::error: return "ERROR";
        case log::Level::warn: return "WARN";
        case log::Level::info: return "INFO";
        case log::Level::debug: return "DEBUG";
        case log::Level::trace: return "TRACE";
    }
    return "TRACE";
}

}  // namespace kelmo::logging
