#include <framework/log_sink.hpp>

#include <memory>
#include <mutex>
#include <string>

#include "log_routing.hpp"
#include "platform.hpp"

namespace framework {
namespace {

std::mutex handler_mutex;
std::shared_ptr<const LogHandler> current_handler;

std::shared_ptr<const LogHandler> handler() {
    std::lock_guard lock(handler_mutex);
    return current_handler;
}

}  // namespace

void set_log_handler(LogHandler h) {
    {
        std::lock_guard lock(handler_mutex);
        current_handler = std::make_shared<const LogHandler>(std::move(h));
    }
    static std::once_flag routed;
    std::call_once(routed, platform::route_library_logs);
}

bool log_to_handler(LogLevel level, std::string_view target, std::string_view message) {
    auto h = handler();
    if (!h || !*h) {
        return false;
    }
    try {
        (*h)(level, target, message);
    } catch (...) {
        // a log call never fails outward
    }
    return true;
}

void log_line(LogLevel level, std::string_view message) { log_to_handler(level, "framework", message); }

}  // namespace framework
