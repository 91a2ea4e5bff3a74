#pragma once
// The host's update flow: a check on the task runtime, its messages, and the install of a newer
// version after a question or without one.

#include <optional>
#include <string>
#include <string_view>

#include <framework/app_handle.hpp>
#include <framework/updater.hpp>

namespace kelmo::utils {

// Main thread (menu or command). Starts check_update_task and returns at once; only has_msg
// true makes a check without a newer version say so.
void run_check_update(const framework::AppHandle& app, bool silent, std::optional<bool> has_msg);

// A task: the check runs off the task's worker, then its outcome is reported or installed.
void check_update_task(const framework::AppHandle& app, bool silent, std::optional<bool> has_msg);

// Tasks: install after the user's Yes, or at once. A failed install ends the task through the
// failure hook; a started installer ends the process.
void prompt_for_install(const framework::AppHandle& app, framework::UpdateOffer offer);
void silent_install(const framework::AppHandle& app, framework::UpdateOffer offer);

// The install question's text.
std::string install_question(std::string_view product_name, std::string_view new_version,
                             std::string_view current_version, std::string_view notes);

}  // namespace kelmo::utils
