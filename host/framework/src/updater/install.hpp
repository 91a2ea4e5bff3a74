#pragma once
// The install of an offer, blocking the calling thread: download, signature, package on disk and
// the installer's start, after which the process has ended.

#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

#include <framework/config.hpp>
#include <framework/updater.hpp>

namespace framework::updater {

using EmitFn = std::function<void(std::string_view event, const nlohmann::ordered_json& payload)>;

// Returns only when the install failed; the status events up to the failure have been sent,
// the closing "ERROR" has not.
Error install_update(const UpdateOffer& offer, const UpdaterConfig& config, const EmitFn& emit);

}  // namespace framework::updater
