#pragma once
// What happens to a log file once its trigger fires: archived in a fixed window, or deleted.

#include <expected>
#include <filesystem>
#include <string>

#include "logging/config.hpp"

namespace kelmo::logging {

// The file must be closed; afterwards nothing is left at its path.
std::expected<void, std::string> roll(const Roller& roller, const std::filesystem::path& file);

inline bool fires(const SizeTrigger& trigger, std::uint64_t size) { return size > trigger.limit; }

}  // namespace kelmo::logging
