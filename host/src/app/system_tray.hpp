#pragma once
// The tray icon's menu and handler, and the window close rule.

#include <framework/app_handle.hpp>
#include <framework/tray.hpp>
#include <framework/window.hpp>

namespace kelmo::app::system_tray {

// "隐藏", "显示", two separators, "退出".
framework::TrayMenu tray_menu();

// Main thread.
void tray_event_handler(framework::AppHandle& app, const framework::TrayEvent& event);

// Main thread, for every event of every window.
void on_window_close(framework::Window& window, framework::WindowEvent& event);

}  // namespace kelmo::app::system_tray
