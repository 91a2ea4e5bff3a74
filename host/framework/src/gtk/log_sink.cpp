/*
 * Keeps the process-wide log handler and feeds it from two sources: the framework's own log_line
 * and GLib's log writer, which is installed the first time a handler is set. Both take a snapshot
 * of the handler under the mutex and call it after the lock is released.
 */
#include <framework/log_sink.hpp>

#include <memory>
#include <mutex>
#include <string>

#include <glib.h>

namespace framework {
namespace {

std::mutex handler_mutex;
// Null until the first set_log_handler; guarded by handler_mutex.
std::shared_ptr<const LogHandler> current_handler;

// The returned reference keeps a handler alive through a call even if another thread replaces it
// meanwhile. Calling it outside the lock lets a handler log or set a new handler without a
// deadlock.
std::shared_ptr<const LogHandler> handler() {
    std::lock_guard lock(handler_mutex);
    return current_handler;
}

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
    auto h = handler();
    // Covers both no handler yet and an empty function stored as one; GLib then writes as usual.
    if (!h || !*h) {
        return g_log_writer_default(flags, fields, count, nullptr);
    }
    std::string_view domain = "glib";
    std::string_view message;
    for (gsize i = 0; i < count; ++i) {
        if (fields[i].value == nullptr) {
            continue;
        }
        auto* text = static_cast<const char*>(fields[i].value);
        // Values with an explicit length may lack a terminating null, so the length decides; a
        // negative one means null-terminated.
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
    // An exception must not pass through GLib's C frames, from which this is called.
    try {
        (*h)(level_of(flags), domain, message);
    } catch (...) {
        // a log call never fails outward
    }
    return G_LOG_WRITER_HANDLED;
}

}  // namespace

void set_log_handler(LogHandler h) {
    {
        std::lock_guard lock(handler_mutex);
        // Replaces the pointer rather than the function in place, so calls in progress keep the
        // old handler. An empty function brings back GLib's default output.
        current_handler = std::make_shared<const LogHandler>(std::move(h));
    }
    // GLib accepts its writer only once per process.
    static std::once_flag installed;
    std::call_once(installed, [] { g_log_set_writer_func(write_glib, nullptr, nullptr); });
}

// Unlike GLib's messages, a line without a handler is dropped and not written elsewhere.
void log_line(LogLevel level, std::string_view message) {
    auto h = handler();
    if (!h || !*h) {
        return;
    }
    try {
        (*h)(level, "framework", message);
    } catch (...) {
        // a log call never fails outward
    }
}

}  // namespace framework
