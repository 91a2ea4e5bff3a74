#pragma once
// Checking a date and time written as RFC 3339 requires.

#include <expected>
#include <string>
#include <string_view>

#include <framework/error.hpp>

namespace framework::updater {

// Nothing when text is a valid RFC 3339 date and time; else a description of the fault.
std::expected<void, Error> check_rfc3339(std::string_view text);

}  // namespace framework::updater
