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

Backend* current_backend() { return slot().get(); }

}  // namespace kelmo::log
