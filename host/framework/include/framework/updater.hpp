#pragma once
// The updater: asks the configured endpoints for the current release, judges whether it is newer
// than the running program, and installs a release from its signed package. Network waits run on
// threads of their own; every outcome is handed to a new task of the task runtime.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <framework/app_handle.hpp>
#include <framework/error.hpp>

namespace framework {

// The text of the failure of kind up_to_date: the endpoint has nothing to install.
inline constexpr std::string_view no_updates_text = "No updates available";

struct UpdateOffer {
    bool available = false;
    std::string version;  // normal semantic-version form, without leading letters v
    std::string current_version;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;  // RFC 3339, as the reply wrote it
    std::string download_url;
    std::string signature;
    bool with_elevated_task = false;
};

using CheckOutcome = std::expected<UpdateOffer, Error>;

// Any thread. Sends the update events to every window; done runs as a task. The offer found is
// the caller's alone: a page's install request takes only offers of checks that pages asked for.
void updater_check(const AppHandle& app, std::function<void(CheckOutcome)> done);

// Any thread. Downloads, verifies and starts the offer's installer; once it has started the
// process ends with 0 and failed never runs. Otherwise failed runs as a task.
void updater_install(const AppHandle& app, UpdateOffer offer, std::function<void(Error)> failed);

// Main thread only: a page emitted event; the updater answers its own check and install requests
// when the configuration makes it active.
void updater_page_event(const AppHandle& app, std::string_view event);

}  // namespace framework
