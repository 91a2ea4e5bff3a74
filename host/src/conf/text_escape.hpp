#pragma once
// Quoting of texts for the JSON file.

#include <string>
#include <string_view>

namespace kelmo::conf {

// A JSON string: quotation mark, backslash and control characters escaped, the rest unchanged.
std::string json_quoted(std::string_view text);

}  // namespace kelmo::conf
