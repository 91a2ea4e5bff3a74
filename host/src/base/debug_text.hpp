#pragma once
// Texts and paths as debug output shows them: between double quotes, with the quotation mark
// and the backslash escaped, \t \r \n \0 for those controls, \u{hex} for combining marks
// and for characters that are not printable (controls, format characters, private use,
// unassigned, separators other than the space), \xHH for each byte that is not UTF-8,
// everything else (Chinese included) unchanged.

#include <filesystem>
#include <string>
#include <string_view>

namespace kelmo::base {

std::string debug_quoted(std::string_view text);

// The same escapes without the quotes, the quotation mark and the backslash left as they are.
std::string unprintable_escaped(std::string_view text);

// How console lines and log messages show a path.
std::string quoted_path(const std::filesystem::path& path);

}  // namespace kelmo::base
