#pragma once
// The events the updater sends to every window, and those of pages that it answers.

#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include <framework/updater.hpp>

namespace framework::updater {

inline constexpr std::string_view check_request_event = "framework://update";
inline constexpr std::string_view install_request_event = "framework://update-install";
inline constexpr std::string_view available_event = "framework://update-available";
inline constexpr std::string_view status_event = "framework://update-status";
inline constexpr std::string_view progress_event = "framework://update-download-progress";

nlohmann::ordered_json available_payload(const UpdateOffer& offer);
// status: "PENDING", "DOWNLOADED", "DONE", "UPTODATE" or "ERROR", which alone carries an error.
nlohmann::ordered_json status_payload(std::string_view status, std::optional<std::string_view> error = std::nullopt);
nlohmann::ordered_json progress_payload(std::size_t piece, std::optional<unsigned long long> content_length);

}  // namespace framework::updater
