#pragma once
// The main window's menu and what its items do.

#include <filesystem>
#include <string>

#include <framework/menu.hpp>
#include <framework/window.hpp>

namespace kelmo::app::menu {

// "文件", "设置" and "关于"; reads the settings for the update mode's check marks.
framework::Menu window_menu();

// Main thread, for every click on an item of a window's menu, chosen by mouse or accelerator.
// Items without an action here (Control Center, Sync Prompts, Go to Config, the sponsors)
// do nothing.
void menu_event_handler(framework::Window& window, const std::string& id);

// The clear-configuration question's text; each ill-formed part of the path shows as U+FFFD.
std::string clear_conf_text(const std::filesystem::path& settings_dir);

}  // namespace kelmo::app::menu
