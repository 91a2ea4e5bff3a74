/*
 * Implements the Window handle, a shared pointer to a WindowCore that may outlive the GTK window
 * it names. Operations that change the window go through request, which does not wait when called
 * off the main thread; those that read GTK state go through query, which waits for the answer.
 * Both test alive on the main thread right before touching a widget, because the destroy handler
 * clears the widget pointers there. The rest resolves addresses, works out page sizes, looks up
 * windows by label and passes window events to the application.
 */
#include <framework/app_handle.hpp>
#include <framework/failure.hpp>
#include <framework/menu.hpp>

#include "gtk/app_core.hpp"
#include "gtk/main_thread.hpp"
#include "gtk/menu_bar.hpp"
#include "gtk/native.hpp"

namespace framework {
namespace {

using detail::WindowCore;

Error gone(const WindowCore& core) { return Error{fmt::format("window {} has been closed", core.label)}; }
Error loop_gone() { return Error{"the event loop no longer runs"}; }

// A request: at once on the main thread, else posted to the loop.
std::expected<void, Error> request(const std::shared_ptr<WindowCore>& core, void (*act)(WindowCore&)) {
    // An early answer for callers; the window can still close before a posted act runs, so the
    // posted function tests alive again.
    if (!core->alive) {
        return std::unexpected(gone(*core));
    }
    if (gtk::is_main_thread()) {
        act(*core);
        return {};
    }
    // The lambda owns a copy of core, which keeps the WindowCore valid until the loop gets to it.
    // Success here means posted: if the window closes in between, act is dropped without an error.
    if (!gtk::post_to_main([core, act] {
            if (core->alive) {
                act(*core);
            }
        })) {
        return std::unexpected(loop_gone());
    }
    return {};
}

// A query: answered on the main thread, awaited from elsewhere.
template <typename T>
std::expected<T, Error> query(const std::shared_ptr<WindowCore>& core, T (*ask)(WindowCore&)) {
    // Stays empty if the window is closed by the time the question runs, which tells that case
    // from a loop that has ended. T has to be named by the caller, since it cannot be deduced from
    // a lambda.
    std::optional<T> answer;
    // Capturing by reference works only because this call does not return until the lambda has run
    // or can no longer run.
    if (!gtk::run_on_main_and_wait([&] {
            if (core->alive) {
                answer = ask(*core);
            }
        })) {
        return std::unexpected(loop_gone());
    }
    if (!answer) {
        return std::unexpected(gone(*core));
    }
    return std::move(*answer);
}

}  // namespace

Window::Window(std::shared_ptr<detail::WindowCore> core) : core_(std::move(core)) {}

const std::string& Window::label() const { return core_->label; }

bool Window::is_alive() const { return core_->alive; }

std::optional<AppHandle> Window::app() const {
    // The core refers to the application weakly, so a Window kept after the application is gone
    // yields nullopt instead of keeping it alive.
    if (auto app = core_->app.lock()) {
        return AppHandle(std::move(app));
    }
    return std::nullopt;
}

std::expected<std::string, Error> Window::url() const {
    return query<std::string>(core_, [](WindowCore& c) {
        // WebKit returns null while no address has been loaded.
        const char* uri = webkit_web_view_get_uri(c.view);
        return std::string(uri ? uri : "");
    });
}

std::expected<void, Error> Window::show() const {
    return request(core_, [](WindowCore& c) { gtk_widget_show(GTK_WIDGET(c.window)); });
}
std::expected<void, Error> Window::hide() const {
    return request(core_, [](WindowCore& c) { gtk_widget_hide(GTK_WIDGET(c.window)); });
}
std::expected<void, Error> Window::minimize() const {
    return request(core_, [](WindowCore& c) { gtk_window_iconify(c.window); });
}
std::expected<void, Error> Window::unminimize() const {
    return request(core_, [](WindowCore& c) { gtk_window_deiconify(c.window); });
}
std::expected<void, Error> Window::maximize() const {
    return request(core_, [](WindowCore& c) { gtk_window_maximize(c.window); });
}
std::expected<void, Error> Window::unmaximize() const {
    return request(core_, [](WindowCore& c) { gtk_window_unmaximize(c.window); });
}
std::expected<void, Error> Window::toggle_maximize() const {
    return request(core_, [](WindowCore& c) {
        // The state is read when the request runs, not when it is made, so requests posted earlier
        // are taken into account.
        gtk_window_is_maximized(c.window) ? gtk_window_unmaximize(c.window) : gtk_window_maximize(c.window);
    });
}
std::expected<void, Error> Window::set_focus() const {
    return request(core_, [](WindowCore& c) { gtk_window_present(c.window); });
}
std::expected<void, Error> Window::start_dragging() const {
    return request(core_, [](WindowCore& c) {
        // GTK wants the press that began the drag, which on_press recorded. Without a recorded
        // press, button 0 becomes 1. Root coordinates lose their fraction: 640.7 becomes 640.
        const auto& p = c.last_press;
        gtk_window_begin_move_drag(c.window, static_cast<int>(p.button ? p.button : 1), static_cast<int>(p.x_root),
                                   static_cast<int>(p.y_root), p.time);
    });
}
std::expected<void, Error> Window::open_devtools() const {
    return request(core_, [](WindowCore& c) { webkit_web_inspector_show(webkit_web_view_get_inspector(c.view)); });
}

// A window that is closed already has nothing left to close.
std::expected<void, Error> Window::close() const {
    if (!core_->alive) {
        return {};
    }
    auto core = core_;
    // Deferred even on the main thread, where request would destroy the window within the caller's
    // own call. gtk_widget_destroy emits no delete-event, so CloseRequested is not raised and a
    // handler cannot prevent this close.
    if (!gtk::defer_to_main([core] {
            if (core->alive) {
                gtk_widget_destroy(GTK_WIDGET(core->window));
            }
        })) {
        return std::unexpected(loop_gone());
    }
    return {};
}

std::expected<bool, Error> Window::is_visible() const {
    return query<bool>(core_, [](WindowCore& c) { return gtk_widget_get_visible(GTK_WIDGET(c.window)) != 0; });
}

std::expected<bool, Error> Window::is_maximized() const {
    return query<bool>(core_, [](WindowCore& c) { return gtk_window_is_maximized(c.window) != 0; });
}

std::expected<Size, Error> Window::inner_size() const {
    return query<Size>(core_, [](WindowCore& c) { return detail::inner_size_of(c); });
}

std::optional<MenuHandle> Window::menu() const {
    if (!core_->alive || !core_->menu_bar) {
        return std::nullopt;
    }
    return gtk::make_menu_handle(core_->menu_bar);
}

namespace detail {

std::string resolve_window_url(const AppConfig& config, std::string_view url) {
    if (url.find("://") != std::string_view::npos) {
        return std::string(url);
    }
    if (url.starts_with("./")) {
        url.remove_prefix(2);
    }
    while (url.starts_with('/')) {
        url.remove_prefix(1);
    }
    return fmt::format("{}://{}/{}", config.security.scheme, config.security.host, url);
}

int menu_bar_height(const WindowCore& window) {
    if (!window.menu_bar) {
        return 0;
    }
    int natural = 0;
    // The natural height counts only what is shown, so the result is right only after the bar's
    // items have been shown.
    gtk_widget_get_preferred_height(gtk::menu_bar_widget(*window.menu_bar), nullptr, &natural);
    return natural;
}

// On Windows the menu bar lies outside the client area, so a window's inner size is its page's.
Size inner_size_of(const WindowCore& window) {
    int width = 0;
    int height = 0;
    // GTK's size includes the menu bar: a window of 800 by 627 with a bar of 27 has an inner size
    // of 800 by 600. window.window must not be null, so callers go through query or run while the
    // window lives.
    gtk_window_get_size(window.window, &width, &height);
    return Size{static_cast<double>(width), static_cast<double>(height - menu_bar_height(window))};
}

std::shared_ptr<WindowCore> find_window(const AppCore& app, std::string_view label) {
    std::lock_guard lock(app.windows_mutex);
    for (const auto& w : app.windows) {
        // on_destroy clears alive before it removes the entry, so a closing window may still be in
        // the list; it is skipped and its label counts as free. The returned shared_ptr stays
        // valid after the lock is released.
        if (w->label == label && w->alive) {
            return w;
        }
    }
    return nullptr;
}

}  // namespace detail

namespace gtk {

WindowEvent raise_window_event(detail::AppCore& app, const std::shared_ptr<detail::WindowCore>& window,
                               WindowEvent event) {
    if (app.on_window) {
        Window handle(window);
        // The handler is given this function's own event, and that object is returned afterwards;
        // on_delete reads from it whether the close was prevented. Without a handler the event
        // comes back as it was passed.
        run_guarded([&] { app.on_window(handle, event); });
    }
    return event;
}

GtkWindow* native_window(const Window& window) {
    // The pointer is borrowed: no reference is added, and it is valid only until the window is
    // destroyed.
    return window.is_alive() ? window.core()->window : nullptr;
}

WebKitWebView* native_web_view(const Window& window) {
    return window.is_alive() ? window.core()->view : nullptr;
}

}  // namespace gtk
}  // namespace framework
