/*
 * Passes log lines from the framework and SQLite on to the host's log. route_foreign_logs
 * registers one callback with each, and both settle the level and ask log::enabled before
 * preparing the text.
 */
#include "app/foreign_logs.hpp"

#include <source_location>

#include <fmt/format.h>
#include <sqlite3.h>

#include <framework/log_sink.hpp>

#include "base/untrusted_text.hpp"
#include "logging/log.hpp"

namespace kelmo::app {

namespace {

// The handler below casts one level type to the other by number. Only the two ends are compared,
// so the levels between them must keep the same order in both.
static_assert(static_cast<int>(framework::LogLevel::error) == static_cast<int>(log::Level::error) &&
              static_cast<int>(framework::LogLevel::trace) == static_cast<int>(log::Level::trace));

void sqlite_line(void*, int code, const char* message) {
    log::Level level = log::Level::error;
    // Extended codes keep the primary code in the low byte: 283 & 0xff is 27, SQLITE_NOTICE, which
    // is logged as info. Codes that are neither warning nor notice stay errors.
    if ((code & 0xff) == SQLITE_WARNING) {
        level = log::Level::warn;
    } else if ((code & 0xff) == SQLITE_NOTICE) {
        level = log::Level::info;
    }
    if (log::enabled(level, "sqlite")) {
        log::write(level, "sqlite", fmt::format("({}) {}", code, message), std::source_location::current());
    }
}

}  // namespace

void route_foreign_logs() {
    framework::set_log_handler([](framework::LogLevel level, std::string_view target, std::string_view message) {
        const auto host_level = static_cast<log::Level>(level);
        // The framework's lines and those of the libraries under it may hold what a page sent.
        if (log::enabled(host_level, target)) {
            log::write(host_level, target, base::loggable(message), std::source_location::current());
        }
    });
    sqlite3_config(SQLITE_CONFIG_LOG, &sqlite_line, nullptr);
}

}  // namespace kelmo::app
