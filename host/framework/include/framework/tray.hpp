#pragma once
// The tray icon's menu and the events it reports.

#include <string>
#include <variant>
#include <vector>

namespace framework {

struct TrayItem {
    std::string id;
    std::string title;
};

struct TraySeparator {};

using TrayEntry = std::variant<TrayItem, TraySeparator>;

struct TrayMenu {
    std::vector<TrayEntry> entries;
};

// A click on the icon itself; only trays that report clicks deliver it.
struct TrayClick {
    enum class Kind { left, right, double_ };
    Kind kind = Kind::left;
    // Pointer position on the screen and the icon's size, where the tray tells them.
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

struct TrayMenuClick {
    std::string id;
};

using TrayEvent = std::variant<TrayClick, TrayMenuClick>;

}  // namespace framework
