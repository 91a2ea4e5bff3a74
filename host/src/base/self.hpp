#pragma once
// The running program's own file.

#include <expected>
#include <filesystem>

#include "base/io_error.hpp"

namespace kelmo::base {

// The executable's path, as the system links it from /proc/self/exe.
std::expected<std::filesystem::path, IoError> executable_path();

}  // namespace kelmo::base
