#pragma once
// The main window's menu and what its items do.

#include <string>

#include <framework/window.hpp>

namespace kelmo::app::menu {

// Main thread, for every click on an item of a window's menu.
void menu_event_handler(framework::Window& window, const std::string& id);

}  // namespace kelmo::app::menu
