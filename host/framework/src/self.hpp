#pragma once
// The running program as the system started it.

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include <framework/error.hpp>

namespace framework::self {

// The program's own executable file.
std::expected<std::filesystem::path, Error> executable();

// The arguments the program was started with, its own name first; empty when they cannot be read.
std::vector<std::string> arguments();

}  // namespace framework::self
