#include "app/system_tray.hpp"

namespace kelmo::app::system_tray {

framework::TrayMenu tray_menu() {
    return {{
        framework::TrayItem{"hide", "隐藏"},
        framework::TrayItem{"show", "显示"},
        framework::TraySeparator{},
        framework::TraySeparator{},
        framework::TrayItem{"quit", "退出"},
    }};
}

// Until the tray's actions arrive, its clicks are ignored.
void tray_event_handler(framework::AppHandle&, const framework::TrayEvent&) {}

// Until the close rule arrives, every window closes as the framework does by default.
void on_window_close(framework::Window&, framework::WindowEvent&) {}

}  // namespace kelmo::app::system_tray
