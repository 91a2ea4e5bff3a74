// The log API with no backend at all: the fuzzed code logs nothing, and libc++ has no atomic
// shared_ptr for the real switchboard.
#include "logging/log.hpp"

namespace kelmo::log {

void set_backend(std::shared_ptr<Backend>) {}

std::shared_ptr<Backend> backend() { return nullptr; }

bool enabled(Level, std::string_view) { return false; }

Backend* current_backend() { return nullptr; }

}  // namespace kelmo::log
