#pragma once
// The check against the configured endpoints, blocking the calling thread.

#include <string>
#include <string_view>

#include <framework/config.hpp>
#include <framework/updater.hpp>

namespace framework::updater {

inline constexpr std::string_view update_target = "windows";
inline constexpr std::string_view update_arch = "x86_64";

// Fills the endpoint's placeholders for the current version, the target and the architecture.
std::string endpoint_url(std::string_view endpoint, std::string_view current_version);

CheckOutcome check_for_update(const AppConfig& config);

}  // namespace framework::updater
