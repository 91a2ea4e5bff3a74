#pragma once
// Turns a Menu into a GtkMenuBar with accelerators on its window.

#include <framework/error.hpp>
#include <framework/menu.hpp>

#include <gtk/gtk.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace framework::gtk {

// Main thread only. on_activate runs on the main thread for every item chosen with the mouse
// or with its accelerator, never for a check mark set through a MenuHandle.
std::shared_ptr<MenuBar> create_menu_bar(const Menu& menu, GtkWindow* window,
                                         std::function<void(const std::string& id)> on_activate);
GtkWidget* menu_bar_widget(MenuBar& bar);
MenuHandle make_menu_handle(std::weak_ptr<MenuBar> bar);

struct Accelerator {
    guint key = 0;
    GdkModifierType modifiers = GdkModifierType(0);
};

// "CmdOrCtrl+Shift+P": modifiers then one key, joined by '+', case-insensitive.
std::expected<Accelerator, Error> parse_accelerator(std::string_view text);

}  // namespace framework::gtk
