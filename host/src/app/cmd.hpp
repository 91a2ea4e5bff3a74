#pragma once
// The host's command dispatcher: the five commands the pages may send.

#include <optional>
#include <string>

#include <framework/app_handle.hpp>
#include <framework/invoke.hpp>
#include <framework/window.hpp>

namespace kelmo::app::cmd {

// Main thread. Answers every call once: at once, or from download_success's own task.
void invoke_handler(framework::Invoke invoke);

// Opens a downloaded file: a drawing in the CAD program after a question owned by window,
// everything else in the file manager. Blocks its task while the question and the program run.
void download_success(const framework::Window& window, const std::string& path);

// Starts the update check; returns at once.
void run_check_update(const framework::AppHandle& app, bool silent, std::optional<bool> has_msg);

}  // namespace kelmo::app::cmd
