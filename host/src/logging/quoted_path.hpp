#pragma once
// A path as console lines show it: between double quotes, backslashes doubled, other special
// characters escaped as in a string literal.

#include <filesystem>
#include <string>

namespace kelmo::logging {

std::string quoted_path(const std::filesystem::path& path);

}  // namespace kelmo::logging
