#pragma once
// Starts the logging engine from a configuration file and makes it the process's logger.

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace kelmo::logging {

// On success the engine is installed (and watches the file when it has a refresh_rate); the
// result lists the outputs that could not be opened and were left out. On failure nothing is
// installed and the error describes what in the file is wrong.
std::expected<std::vector<std::string>, std::string> start_logging(const std::filesystem::path& file);

}  // namespace kelmo::logging
