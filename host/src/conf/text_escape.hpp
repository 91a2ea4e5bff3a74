#pragma once
// Quoting of texts for the JSON file and for debug output.

#include <string>
#include <string_view>

namespace kelmo::conf {

// A JSON string: quotation mark, backslash and control characters escaped, the rest unchanged.
std::string json_quoted(std::string_view text);

// A debug string: quotation mark, backslash, \t \r \n \0 escaped; other unprintable characters
// and combining marks as \u{hex}; everything else, Chinese included, unchanged.
std::string debug_quoted(std::string_view text);

}  // namespace kelmo::conf
