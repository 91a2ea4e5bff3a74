#pragma once
// Reads a log configuration from YAML text or a file; a failure names the offending key or value.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "logging/config.hpp"

namespace kelmo::logging {

std::expected<Config, std::string> read_config(std::string_view yaml);

// The file's whole text; the extension must be one the reader knows (.yaml, .yml, .json).
std::expected<std::string, std::string> read_config_text(const std::filesystem::path& file);

// "$ENV{NAME}" replaced by the variable's value where it is set.
std::string expand_env(std::string_view text);

}  // namespace kelmo::logging
