#pragma once
// Windows, each holding one web view. A Window is a copyable handle; its requests may be made
// from any thread: on the main thread they are carried out at once, elsewhere they are posted
// to the loop and fail only when the loop no longer runs.

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <framework/color.hpp>
#include <framework/error.hpp>

namespace framework {

struct Menu;
class MenuHandle;
class AppHandle;

namespace detail {
struct AppCore;
struct WindowCore;
}  // namespace detail

struct Size {
    double width = 0;
    double height = 0;
};

class Window {
public:
    explicit Window(std::shared_ptr<detail::WindowCore> core);

    const std::string& label() const;
    // The web view's current address.
    std::expected<std::string, Error> url() const;

    std::expected<void, Error> show() const;
    std::expected<void, Error> hide() const;
    std::expected<void, Error> minimize() const;
    std::expected<void, Error> unminimize() const;
    std::expected<void, Error> maximize() const;
    std::expected<void, Error> unmaximize() const;
    std::expected<void, Error> toggle_maximize() const;
    std::expected<void, Error> set_focus() const;
    std::expected<void, Error> start_dragging() const;
    std::expected<void, Error> open_devtools() const;
    // Always posted to the loop, even from the main thread; destroys the window without a
    // close request. A window that is closed already is left as it is.
    std::expected<void, Error> close() const;

    std::expected<bool, Error> is_visible() const;
    std::expected<bool, Error> is_maximized() const;
    // Inner size in logical pixels.
    std::expected<Size, Error> inner_size() const;

    // Main thread only.
    std::optional<MenuHandle> menu() const;

    // False once the window has been destroyed.
    bool is_alive() const;
    // The application the window belongs to, for handlers that are given only the window;
    // none once the application is gone. Needs <framework/app_handle.hpp>.
    std::optional<AppHandle> app() const;

    const std::shared_ptr<detail::WindowCore>& core() const { return core_; }
    friend bool operator==(const Window& a, const Window& b) { return a.core_ == b.core_; }

private:
    std::shared_ptr<detail::WindowCore> core_;
};

class WindowBuilder {
public:
    WindowBuilder(std::shared_ptr<detail::AppCore> app, std::string label, std::string url);
    ~WindowBuilder();
    WindowBuilder(WindowBuilder&&) noexcept;
    WindowBuilder& operator=(WindowBuilder&&) noexcept;

    WindowBuilder& menu(Menu menu);
    WindowBuilder& center(bool on = true);
    WindowBuilder& title(std::string title);
    WindowBuilder& decorations(bool on);
    WindowBuilder& inner_size(double width, double height);
    WindowBuilder& min_inner_size(double width, double height);
    WindowBuilder& visible(bool on);
    WindowBuilder& resizable(bool on);
    WindowBuilder& skip_taskbar(bool on);
    WindowBuilder& always_on_top(bool on);
    WindowBuilder& focused(bool on);
    WindowBuilder& maximized(bool on);
    // What the window shows until its page has drawn, from its first frame on, and beneath a
    // page that draws no background of its own.
    WindowBuilder& background_color(Color color);
    // Whether the window manager offers to minimise or maximise the window; honoured by X11
    // window managers that read the Motif hints, not on Wayland.
    WindowBuilder& minimizable(bool on);
    WindowBuilder& maximizable(bool on);

    // Creates the window; from another thread the creation runs on the main loop and is awaited.
    std::expected<Window, Error> build();

    struct Options;

private:
    std::shared_ptr<detail::AppCore> app_;
    std::unique_ptr<Options> options_;
};

// Something that happened to a window; the handler may prevent a close request.
struct CloseRequested {
    void prevent_close() { prevented = true; }
    bool prevented = false;
};
struct Resized {
    Size size;
};
struct Destroyed {};
struct Focused {
    bool focused = false;
};
using WindowEvent = std::variant<CloseRequested, Resized, Destroyed, Focused>;

}  // namespace framework
