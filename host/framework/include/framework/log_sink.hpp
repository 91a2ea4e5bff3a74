#pragma once
// Where the framework's own log lines and those of GLib, GTK and WebKit go.

#include <cstdint>
#include <functional>
#include <string_view>

#include <fmt/format.h>

namespace framework {

enum class LogLevel : std::uint8_t { error = 1, warn, info, debug, trace };

// target: "framework" for the framework's own lines, else the GLib log domain. A message may
// hold what a page sent (a refused command's name, an address) as it sent it: a handler that
// writes lines escapes and bounds it.
using LogHandler = std::function<void(LogLevel, std::string_view target, std::string_view message)>;

// Installs the handler for every thread; until one is installed nothing is written.
void set_log_handler(LogHandler handler);

// The framework's own lines.
void log_line(LogLevel level, std::string_view message);

template <typename... Args>
void log(LogLevel level, fmt::format_string<Args...> format, Args&&... args) {
    log_line(level, fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace framework
