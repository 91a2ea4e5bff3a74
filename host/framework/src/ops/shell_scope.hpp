#pragma once
// Which addresses the shell group may open.

#include <expected>
#include <string_view>

#include <framework/error.hpp>

namespace framework::ops {

// True when address matches pattern (RE2 syntax) from its first character on; the match need
// not reach the end. A pattern that does not compile is an error.
std::expected<bool, Error> matches_from_start(std::string_view pattern, std::string_view address);

}  // namespace framework::ops
