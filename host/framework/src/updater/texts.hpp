#pragma once
// Failure texts that several steps of the updater share.

#include <string>
#include <string_view>

#include <fmt/format.h>

#include <framework/error.hpp>

namespace framework::updater {

inline constexpr std::string_view invalid_package_text = "invalid updater binary format";

inline Error invalid_package() { return Error{std::string(invalid_package_text)}; }

// A failure of a library the updater relies on: the HTTP client, the JSON or archive reader.
inline Error api_error(std::string_view description) {
    return Error{fmt::format("Updater API error: {}", description)};
}

// A failure of the system: files, folders, starting programs.
inline Error system_error(std::string_view description) { return Error{fmt::format("`{}`", description)}; }

}  // namespace framework::updater
