#pragma once
// Quoting of texts for the JSON file and for debug output.

#include <string>
#include <string_view>

#include "logging/debug_text.hpp"

namespace kelmo::conf {

// A JSON string: quotation mark, backslash and control characters escaped, the rest unchanged.
std::string json_quoted(std::string_view text);

// Debug text is quoted the way log lines show texts and paths.
using logging::debug_quoted;

}  // namespace kelmo::conf
