/*
 * Routes GLib's structured log messages to the framework's log handler. The writer picks domain
 * and text out of the fields, maps the level and offers them to log_to_handler; if that declines,
 * GLib's default writer gets the untouched fields.
 */
#include <glib.h>

#include <string_view>

#include "log_routing.hpp"
#include "platform.hpp"

namespace framework {
namespace {

// Tests from the most severe down, as flags is a bit mask that can carry further bits: critical
// together with the fatal flag still gives error. What matches no test counts as debug.
LogLevel level_of(GLogLevelFlags flags) {
    if (flags & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) {
        return LogLevel::error;
    }
    if (flags & G_LOG_LEVEL_WARNING) {
        return LogLevel::warn;
    }
    if (flags & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO)) {
        return LogLevel::info;
    }
    return LogLevel::debug;
}

GLogWriterOutput write_glib(GLogLevelFlags flags, const GLogField* fields, gsize count, gpointer) {
    // Stands when the message carries no domain field.
    std::string_view domain = "glib";
    std::string_view message;
    for (gsize i = 0; i < count; ++i) {
        if (fields[i].value == nullptr) {
            continue;
        }
        auto* text = static_cast<const char*>(fields[i].value);
        // A negative length marks null-terminated text; otherwise the value need not end in a null
        // and exactly length bytes are read.
        std::string_view value = fields[i].length < 0
                                     ? std::string_view(text)
                                     : std::string_view(text, static_cast<std::size_t>(fields[i].length));
        std::string_view key = fields[i].key;
        if (key == "GLIB_DOMAIN") {
            domain = value;
        } else if (key == "MESSAGE") {
            message = value;
        }
    }
    // Until a handler is installed GLib writes as it would.
    return log_to_handler(level_of(flags), domain, message) ? G_LOG_WRITER_HANDLED
                                                           : g_log_writer_default(flags, fields, count, nullptr);
}

}  // namespace

// GLib accepts its writer only once per process; the framework installs it once.
void platform::route_library_logs() { g_log_set_writer_func(write_glib, nullptr, nullptr); }

}  // namespace framework
