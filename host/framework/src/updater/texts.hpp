#pragma once
// Failure texts that several steps of the updater share.

#include <string>
#include <string_view>

#include <fmt/format.h>

namespace framework::updater {

inline constexpr std::string_view invalid_package_text = "invalid updater binary format";

// A failure of a library the updater relies on: the HTTP client, the JSON or archive reader.
inline std::string api_error(std::string_view description) {
    return fmt::format("Updater API error: {}", description);
}

// A failure of the system: files, folders, starting programs.
inline std::string system_error(std::string_view description) { return fmt::format("`{}`", description); }

}  // namespace framework::updater
