#pragma once
// The host's questions before it ends or restarts itself, their bodies, and the main window's
// close rule. Every question runs on a thread of its own; its body runs there with the answer.

#include <filesystem>
#include <optional>
#include <string_view>

#include <framework/app_handle.hpp>
#include <framework/window.hpp>

namespace kelmo::app::questions {

inline constexpr std::string_view product_name = "衡锦匣";

// "你确定要关闭衡锦匣吗?"; returns at once, OK ends the process with 0.
void ask_quit(std::optional<framework::Window> owner);

// "close" in the settings asks the quit question owned by the window; anything else hides it.
// Main thread.
void apply_close_rule(const framework::Window& window);

// Question bodies, on the question's own thread.
void confirm_exit_thread(bool answer);
void restart_thread(bool answer, const framework::AppHandle& app);
// Closes the database, deletes the folder and ends the process at once with 0; a folder that
// cannot be deleted is reported as a failure of this thread alone and the program goes on.
void clear_conf_thread(bool answer, const std::filesystem::path& settings_dir, const framework::AppHandle& app);

}  // namespace kelmo::app::questions
