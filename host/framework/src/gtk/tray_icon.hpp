#pragma once
// The tray icon: an X11 tray icon that reports clicks, with the tray menu on a right click.
// Where no X11 tray takes it and a status-notifier host runs (Wayland, most current desktops
// without a legacy tray), a status-notifier item with the same menu takes its place; those
// report menu items only.

#include <framework/tray.hpp>

#include "platform.hpp"

#include <gtk/gtk.h>

#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace framework::gtk {

struct TrayIcon final : platform::Tray {
    GtkStatusIcon* status_icon = nullptr;
    GtkWidget* menu = nullptr;
    bool menu_on_left_click = false;
    std::function<void(const TrayEvent&)> on_event;
    std::deque<std::string> item_ids;  // stable addresses: the menu's handlers point into it
    std::vector<unsigned char> png;
    GObject* indicator = nullptr;  // the status-notifier item, once it has taken over
    std::string indicator_image;   // the image file it shows
    guint fallback_source = 0;
    GCancellable* probe = g_cancellable_new();  // the question to the bus for a status-notifier host

    TrayIcon() = default;
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;
    ~TrayIcon() override;
};

// Main thread only. An image that does not decode leaves the icon with a generic one.
// on_event runs on the main thread.
std::unique_ptr<TrayIcon> create_tray_icon(std::span<const unsigned char> png, const TrayMenu& menu,
                                           bool menu_on_left_click,
                                           std::function<void(const TrayEvent&)> on_event);

}  // namespace framework::gtk
