#pragma once
// Assembling and running an application: register handlers and state on a Builder, build it
// from a Context (configuration, assets, images), then hand the main thread to App::run.

#include <any>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <typeindex>
#include <variant>

#include <framework/app_handle.hpp>
#include <framework/assets.hpp>
#include <framework/config.hpp>
#include <framework/error.hpp>
#include <framework/invoke.hpp>
#include <framework/tray.hpp>
#include <framework/window.hpp>

namespace framework {

class App;

struct Context {
    AppConfig config;
    AssetSet assets;
    std::span<const unsigned char> window_icon;  // PNG
    std::span<const unsigned char> tray_icon;    // PNG
};

struct Ready {};
struct ExitRequested {};
struct Exit {};
using RunEvent = std::variant<Ready, ExitRequested, Exit>;

using SetupHook = std::function<std::expected<void, Error>(App&)>;
using MenuEventHandler = std::function<void(Window&, const std::string& id)>;
using WindowEventHandler = std::function<void(Window&, WindowEvent&)>;
using InvokeHandler = std::function<void(Invoke)>;
using TrayEventHandler = std::function<void(AppHandle&, const TrayEvent&)>;
using RunEventHandler = std::function<void(AppHandle&, RunEvent)>;

class Builder {
public:
    Builder();
    ~Builder();
    Builder(Builder&&) noexcept;
    Builder& operator=(Builder&&) noexcept;

    // Runs once on the main thread inside build(), once the configured windows are on the screen
    // and the tray exists. Page commands and the events of the handlers below wait until it has
    // returned; an error makes build() fail.
    Builder& setup(SetupHook hook);
    // Keeps value for the life of the application, found again with AppHandle::state<T>().
    template <typename T>
    Builder& manage(T value) {
        return manage_any(typeid(T), std::make_shared<T>(std::move(value)));
    }
    Builder& on_menu_event(MenuEventHandler handler);
    Builder& on_window_event(WindowEventHandler handler);
    Builder& invoke_handler(InvokeHandler handler);
    Builder& tray(TrayMenu menu);
    Builder& on_tray_event(TrayEventHandler handler);

    // Main thread only: creates the configured windows, runs the loop until they are drawn,
    // creates the tray and runs the set-up hook.
    std::expected<App, Error> build(Context context);

    struct Parts;

private:
    Builder& manage_any(std::type_index type, std::shared_ptr<void> value);

    std::unique_ptr<Parts> parts_;
};

class App {
public:
    explicit App(AppHandle handle) : handle_(std::move(handle)) {}

    AppHandle& handle() { return handle_; }
    std::optional<Window> get_window(std::string_view label) const { return handle_.get_window(label); }
    template <typename T>
    T& state() const {
        return handle_.state<T>();
    }
    const AppConfig& config() const { return handle_.config(); }
    WindowBuilder window_builder(std::string label, std::string url) const {
        return handle_.window_builder(std::move(label), std::move(url));
    }

    // Main thread only: runs the main loop; the process ends inside it.
    [[noreturn]] void run(RunEventHandler on_event);

private:
    AppHandle handle_;
};

}  // namespace framework
