#include "logging/log.hpp"

#include "logging/published.hpp"

namespace kelmo::log {

namespace {
// Never destroyed, so that threads still logging while the process exits find it intact.
logging::Published<Backend>& slot() {
    static auto* current = new logging::Published<Backend>;
    return *current;
}
}  // namespace

void set_backend(std::shared_ptr<Backend> b) { slot().store(std::move(b)); }

std::shared_ptr<Backend> backend() { return slot().load(); }

bool enabled(Level level, std::string_view target) {
    auto* b = slot().get();
    return b && b->enabled(level, target);
}

void write(Level level, std::string_view target, std::string_view message,
           const std::source_location& where) {
    auto* b = slot().get();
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
