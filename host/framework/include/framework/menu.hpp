#pragma once
// Window menus as plain values; the backend turns them into a menu bar.

#include <framework/error.hpp>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace framework {

struct MenuItem {
    std::string id;
    std::string title;
    // "CmdOrCtrl+Shift+P" notation; CmdOrCtrl is Ctrl here.
    std::optional<std::string> accelerator;
    bool enabled = true;
    // Set: a check item, marked or not.
    std::optional<bool> checked;
};

struct Separator {};

struct Submenu;
using MenuEntry = std::variant<MenuItem, Separator, Submenu>;

struct Submenu {
    std::string title;
    bool enabled = true;
    std::vector<MenuEntry> entries;
};

struct Menu {
    std::vector<Submenu> submenus;
};

struct MenuBar;

// A window's live menu. Main thread only.
class MenuHandle {
public:
    explicit MenuHandle(std::weak_ptr<MenuBar> bar) : bar_(std::move(bar)) {}

    // Main thread only: marks or clears a check item without reporting it as chosen.
    std::expected<void, Error> set_checked(std::string_view id, bool checked);
    // Main thread only.
    std::expected<bool, Error> is_checked(std::string_view id) const;

private:
    std::weak_ptr<MenuBar> bar_;
};

}  // namespace framework
