#pragma once
// The per-user folders the framework and its applications keep their files in.

#include <expected>
#include <filesystem>

#include <framework/error.hpp>

namespace framework {

// $XDG_CONFIG_HOME, else $HOME/.config; an error when neither is set.
std::expected<std::filesystem::path, Error> roaming_data_dir();

// $XDG_DATA_HOME, else $HOME/.local/share; an error when neither is set.
std::expected<std::filesystem::path, Error> local_data_dir();

// The folder for temporary files ($TMPDIR, else /tmp).
std::filesystem::path temp_dir();

// $HOME; an error when it is not set.
std::expected<std::filesystem::path, Error> home_dir();

}  // namespace framework
