#include "logging/log.hpp"

#include <atomic>

namespace kelmo::log {

namespace {
std::atomic<std::shared_ptr<Backend>>& slot() {
    static std::atomic<std::shared_ptr<Backend>> current;
    return current;
}
}  // namespace

void set_backend(std::shared_ptr<Backend> b) { slot().store(std::move(b)); }

std::shared_ptr<Backend> backend() { return slot().load(); }

bool enabled(Level level, std::string_view target) {
    auto b = slot().load();
    return b && b->enabled(level, target);
}

void write(Level level, std::string_view target, std::string_view message,
           const std::source_location& where) {
    auto b = slot().load();
    if (!b) {
        return;
    }
    try {
        b->write(Record{level, target, target, where.file_name(), where.line(),
                        std::chrono::system_clock::now(), message});
    } catch (...) {
        // an output that fails must not take the caller down
    }
}

}  // namespace kelmo::log
