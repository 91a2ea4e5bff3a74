#pragma once
// What an application and its windows hold behind their handles. Fields marked "main thread"
// are touched only there; the window list is shared with other threads under its lock.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <framework/application.hpp>

#include <framework/menu.hpp>

#include "gtk/tray_icon.hpp"
#include "ops/op_table.hpp"
#include "refusal_counter.hpp"

namespace framework::detail {

struct AppCore {
    AppConfig config;
    AssetSet assets;
    PackageInfo package;
    std::span<const unsigned char> window_icon;

    std::map<std::type_index, std::shared_ptr<void>> states;
    MenuEventHandler on_menu;
    WindowEventHandler on_window;
    InvokeHandler on_invoke;
    TrayEventHandler on_tray;
    RunEventHandler on_run;  // main thread

    ops::OpTable ops;
    std::unique_ptr<gtk::TrayIcon> tray;   // main thread
    WebKitWebContext* web_context = nullptr;
    std::string token;  // known only to the interface injected into served pages
    RefusalCounter refusals{std::chrono::seconds(3)};  // main thread
    guint refusal_timer = 0;                           // main thread: writes the counted refusals

    mutable std::mutex windows_mutex;
    std::vector<std::shared_ptr<WindowCore>> windows;  // open windows, oldest first

    bool serving = false;  // main thread: false until the set-up hook has returned
    std::vector<std::function<void()>> held_calls;  // main thread: calls that came before
    bool running = false;  // main thread: App::run's loop is on

    std::weak_ptr<AppCore> self;
};

struct WindowCore {
    std::weak_ptr<AppCore> app;
    std::string label;
    std::atomic<bool> alive{true};

    // main thread
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    std::shared_ptr<MenuBar> menu_bar;
    std::string committed_address;  // the page the web view shows, as committed
    bool host_load = false;         // the next navigation is the framework's own
    Size last_size;
    struct {
        guint button = 0;
        double x_root = 0, y_root = 0;
        guint32 time = 0;
    } last_press;
};

// The address a window opens for url: asset-set paths become <scheme>://<host>/<path>.
std::string resolve_window_url(const AppConfig& config, std::string_view url);

// Main thread: the window's handle, or none once it is gone.
std::shared_ptr<WindowCore> find_window(const AppCore& app, std::string_view label);

// Main thread: the height the window's menu bar takes above the web view, 0 without a menu.
int menu_bar_height(const WindowCore& window);

// Main thread: the size of the window's page, that is the window without its menu bar.
Size inner_size_of(const WindowCore& window);

}  // namespace framework::detail

namespace framework::gtk {

// Main thread: creates the web context that serves the asset set and keeps the web views' data
// under the local data folder joined with the identifier.
std::expected<WebKitWebContext*, Error> create_web_context(detail::AppCore& app);

// Main thread: routes a page's message (JSON text) from window, answering through reply.
void receive_page_message(const std::shared_ptr<detail::WindowCore>& window, std::string_view text,
                          std::function<void(std::string answer_json)> reply);

// Main thread: delivers an event to the pages of target (every window when empty) that may
// receive events; source is the sending page's window label, if a page sent it.
void deliver_event(detail::AppCore& app, std::optional<std::string_view> target, std::string_view event,
                   const nlohmann::ordered_json& payload, std::optional<std::string_view> source);

// Main thread: writes what a page of window was refused; the first refusal of a page is written,
// those that follow within the counter's period only counted, and their number written after it.
void log_refusal(detail::AppCore& app, const detail::WindowCore& window, std::string_view reason);

// The script interface injected into the top frame of every page of a window.
std::string script_interface(const detail::AppCore& app, std::string_view window_label);

// Runs the window event handler for one event; returns the event as the handler left it.
WindowEvent raise_window_event(detail::AppCore& app, const std::shared_ptr<detail::WindowCore>& window,
                               WindowEvent event);

// Registers the event group: delivery between pages, which needs no grant.
void register_builtin_ops(ops::OpTable& table);

}  // namespace framework::gtk
