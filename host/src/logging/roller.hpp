#pragma once
// What happens to a log file once its trigger fires: archived in a fixed window (plain or
// gzip-compressed), or deleted.

#include <expected>
#include <filesystem>
#include <string>

#include "logging/config.hpp"

namespace kelmo::logging {

// The file must be closed; afterwards nothing is left at its path, unless the roll failed.
std::expected<void, std::string> roll(const Roller& roller, const std::filesystem::path& file);

}  // namespace kelmo::logging
