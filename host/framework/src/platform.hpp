#pragma once
// What the core asks of the desktop. The core includes no toolkit header: the backend in gtk/
// implements these for GTK 3 and WebKitGTK, and a backend for another desktop would implement
// them alone. The functions marked "main thread" are called there only.

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include <framework/dialog.hpp>
#include <framework/error.hpp>
#include <framework/menu.hpp>
#include <framework/tray.hpp>
#include <framework/window.hpp>

namespace framework::detail {
struct AppCore;
struct WindowCore;
}  // namespace framework::detail

namespace framework::platform {

// --- The main loop. Any thread unless marked.

// Runs fn on the main thread: at once when called there, queued from any other thread. False,
// and fn dropped, once the loop takes no more work.
bool post_to_main(std::function<void()> fn);
// Always queues fn, to run on the main loop after the current handler has returned.
bool defer_to_main(std::function<void()> fn);
// Main thread: runs fn on the loop after delay.
void post_after(std::chrono::milliseconds delay, std::function<void()> fn);
// From now on posts fail, and what is queued and not yet run is dropped unrun.
void stop_accepting_posts();
// Main thread: runs the loop until quit_loop.
void run_loop();
// Main thread: runs the loop until done() holds or limit has passed, whichever comes first.
void run_loop_until(const std::function<bool()>& done, std::chrono::milliseconds limit);
void quit_loop();
// Main thread: runs a loop of its own inside the running one until start's stop is called.
void run_nested_loop(const std::function<void(std::function<void()> stop)>& start);

// --- One application's windows and tray.

// A window's native side: its frame, its web view and its menu bar. Main thread.
class NativeWindow {
public:
    virtual ~NativeWindow() = default;

    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void minimize() = 0;
    virtual void unminimize() = 0;
    virtual void maximize() = 0;
    virtual void unmaximize() = 0;
    virtual void toggle_maximize() = 0;
    virtual void focus() = 0;
    virtual void start_dragging() = 0;
    virtual void open_devtools() = 0;
    // Destroys the window without a close request; the backend then reports it destroyed.
    virtual void destroy() = 0;

    virtual bool is_visible() const = 0;
    virtual bool is_maximized() const = 0;
    // True once the window has been drawn on the screen.
    virtual bool drawn() const = 0;
    // The page's size: the window without its menu bar.
    virtual Size inner_size() const = 0;
    virtual std::string url() const = 0;
    virtual std::optional<MenuHandle> menu() const = 0;

    virtual void load(const std::string& address) = 0;
    virtual void evaluate_script(const std::string& script) = 0;
};

class Tray {
public:
    virtual ~Tray() = default;
};

// The backend's side of one application: the context its web views share. Main thread.
class Backend {
public:
    virtual ~Backend() = default;

    // A window for core, shown as options say; what happens to it is reported through the
    // functions of app_core.hpp.
    virtual std::unique_ptr<NativeWindow> create_window(const std::shared_ptr<detail::WindowCore>& core,
                                                        const WindowBuilder::Options& options) = 0;
    // An image that does not decode leaves a generic icon. on_event runs on the main thread.
    virtual std::unique_ptr<Tray> create_tray(std::span<const unsigned char> png, const TrayMenu& menu,
                                              bool menu_on_left_click,
                                              std::function<void(const TrayEvent&)> on_event) = 0;
};

// Main thread: opens the display and prepares the serving of app's asset set.
std::expected<std::unique_ptr<Backend>, Error> start(detail::AppCore& app);

// --- Dialogs, clipboard, notifications and the desktop's handlers. Main thread.

enum class DialogKind { info, warning, error };

struct DialogSpec {
    std::string title;
    std::string text;
    DialogKind kind = DialogKind::info;
    Buttons buttons = Buttons::ok;
    // Set: replaces the system's caption of the accepting or declining button.
    std::optional<std::string> ok_label;
    std::optional<std::string> cancel_label;
    std::optional<Window> owner;
};

// Shows the dialog, modal to its owner alone, and returns at once; on_answer runs once on the
// main thread: true for OK or Yes, false for everything else, also when the dialog goes away
// unanswered.
void present_dialog(const DialogSpec& spec, std::function<void(bool)> on_answer);

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // "exe" matches "a.exe" and "A.EXE"; "*" matches all
};

struct FileChoice {
    std::string title;
    std::optional<std::string> default_path;
    std::vector<FileFilter> filters;
    bool save = false;
    bool multiple = false;
    bool directory = false;
    std::optional<Window> owner;
};

// Asks for files; done runs on the main thread with the path, the list of paths for multiple,
// or null when the user cancels. Dropped unanswered when the dialog goes away otherwise.
void choose_files(const FileChoice& choice, std::function<void(nlohmann::ordered_json)> done);

void write_clipboard_text(const std::string& text);
// done runs on the main thread with the text, or none when the clipboard holds no text.
void read_clipboard_text(std::function<void(std::optional<std::string>)> done);

struct Notification {
    std::string app_name;
    std::string title;
    std::string body;
};
void notify(const Notification& notification, std::function<void(std::expected<void, Error>)> done);

// Opens address with the desktop's default handler for it; done runs on the main thread with a
// description of the started handler, or the reason none could start.
void open_address(const std::string& address, std::function<void(std::expected<std::string, Error>)> done);

// --- Facts of the system. Any thread.

struct UriParts {
    std::string scheme;  // lower case, empty when the address has none
    std::string host;    // lower case, without user information, port and IPv6 brackets; empty
                         // when the address has no authority (data:, about:) or does not parse
};

// Just enough of an address for the framework's decisions, read by the platform's URI parser so
// that no text elsewhere in the address passes for its scheme or host.
UriParts parse_uri(std::string_view address);

std::string host_name();
// The user's first language as the system names it ("zh_CN.UTF-8", "C"), if any.
std::optional<std::string> user_language();

// Sends the log lines of the platform's own libraries to the framework's log handler.
void route_library_logs();

}  // namespace framework::platform
