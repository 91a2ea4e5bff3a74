#pragma once
// What an application and its windows hold behind their handles. Fields marked "main thread"
// are touched only there; the window list is shared with other threads under its lock.

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include <framework/application.hpp>
#include <framework/menu.hpp>

#include "access.hpp"
#include "asset_serving.hpp"
#include "ops/op_table.hpp"
#include "platform.hpp"
#include "refusal_counter.hpp"

namespace framework {

struct WindowBuilder::Options {
    std::string label;
    std::string url;
    std::optional<Menu> menu;
    bool center = false;
    std::optional<std::string> title;
    bool decorations = true;
    Size size{800, 600};
    std::optional<Size> min_size;
    bool visible = true;
    bool resizable = true;
    bool skip_taskbar = false;
    bool always_on_top = false;
    bool focused = true;
    bool maximized = false;
    bool minimizable = true;
    bool maximizable = true;
    std::optional<Color> background;
};

}  // namespace framework

namespace framework::detail {

using PageEventListener = std::function<void(const AppHandle&, std::string_view event)>;

struct AppCore {
    AppConfig config;
    AssetSet assets;
    DecodedAssets decoded_assets;  // main thread
    std::span<const unsigned char> window_icon;

    std::map<std::type_index, std::shared_ptr<void>> states;
    MenuEventHandler on_menu;
    WindowEventHandler on_window;
    InvokeHandler on_invoke;
    TrayEventHandler on_tray;
    RunEventHandler on_run;  // main thread
    // Told of every event a page emits to all windows.
    std::vector<PageEventListener> page_event_listeners;

    ops::OpTable ops;
    std::unique_ptr<platform::Backend> backend;  // main thread
    std::unique_ptr<platform::Tray> tray;        // main thread
    std::string token;  // known only to the interface injected into served pages
    RefusalCounter refusals{std::chrono::seconds(3)};  // main thread
    bool refusals_due = false;                         // main thread: the counted ones will be written

    mutable std::mutex windows_mutex;
    std::vector<std::shared_ptr<WindowCore>> windows;  // open windows, oldest first

    bool serving = false;  // main thread: false until the set-up hook has returned
    std::vector<std::function<void()>> held_calls;  // main thread: calls and events that came before
    bool running = false;  // main thread: App::run's loop is on

    std::weak_ptr<AppCore> self;
};

struct WindowCore {
    std::weak_ptr<AppCore> app;
    std::string label;
    std::atomic<bool> alive{true};

    // main thread
    std::unique_ptr<platform::NativeWindow> native;  // none once the window is destroyed
    std::string committed_address;  // the page the web view shows, as committed
    PageAccess access = PageAccess::none;  // what that page may call, decided as it is committed
    bool host_load = false;         // the next navigation is the framework's own
    Size last_size;
};

// Main thread: runs fn at once when the set-up hook has returned, else once it has. Page calls
// and the events of the application's handlers wait for the hook alike.
void serve_or_hold(AppCore& app, std::function<void()> fn);

// The address a window opens for url: asset-set paths become <scheme>://<host>/<path>.
std::string resolve_window_url(const AppConfig& config, std::string_view url);

// The window's handle, or none once it is gone. Any thread.
std::shared_ptr<WindowCore> find_window(const AppCore& app, std::string_view label);

// The script interface injected into the top frame of every page of a window.
std::string script_interface(const AppCore& app, std::string_view window_label);

// Main thread: delivers an event to the pages of target (every window when empty) that may
// receive events; source is the sending page's window label, if a page sent it.
void deliver_event(AppCore& app, std::optional<std::string_view> target, std::string_view event,
                   const nlohmann::ordered_json& payload, std::optional<std::string_view> source);

// Registers the event group: delivery between pages, which needs no grant.
void register_event_ops(ops::OpTable& table);

// --- What the backend reports of a window, on the main thread.

// True when the window event handler prevented the close.
bool close_requested(const std::shared_ptr<WindowCore>& window);
void window_destroyed(const std::shared_ptr<WindowCore>& window);
void window_resized(const std::shared_ptr<WindowCore>& window, Size size);
void window_focused(const std::shared_ptr<WindowCore>& window, bool focused);
void menu_item_chosen(const std::shared_ptr<WindowCore>& window, const std::string& id);
// The web view committed address: its page's rights follow from it.
void page_committed(WindowCore& window, std::string address);
// Whether the web view may go to target: a page that is not the application's own may not take
// its window to the asset set, whose pages have rights it must not borrow.
bool navigation_allowed(WindowCore& window, std::string_view target);
// A page's message (JSON text), answered through reply on the main thread.
void receive_page_message(const std::shared_ptr<WindowCore>& window, std::string_view text,
                          std::function<void(std::string answer_json)> reply);

}  // namespace framework::detail
