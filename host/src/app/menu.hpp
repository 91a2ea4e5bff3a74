#pragma once
// The main window's menu and what its items do.

#include <string>

#include <framework/menu.hpp>
#include <framework/window.hpp>

namespace kelmo::app::menu {

// "文件", "设置" and "关于"; reads the settings for the update mode's check marks.
framework::Menu window_menu();

// Main thread, for every click on an item of a window's menu.
void menu_event_handler(framework::Window& window, const std::string& id);

}  // namespace kelmo::app::menu
