/*
 * Carries window calls from the calling thread to the main thread, and window events to the
 * application's handlers. A Window is a handle on a shared WindowCore, which outlives the native
 * window it points to; commands go through request, questions through query, and both can report a
 * closed window or an ended loop. Building puts the core into the application's list before the
 * native window exists, and window_destroyed takes it out again. Handlers run guarded, and events
 * that need no answer may be held until the set-up hook has returned.
 */
#include <framework/app_handle.hpp>
#include <framework/failure.hpp>
#include <framework/menu.hpp>

#include "app_core.hpp"
#include "main_thread.hpp"

namespace framework {
namespace {

using detail::AppCore;
using detail::WindowCore;
using platform::NativeWindow;

Error gone(const WindowCore& core) {
    return Error{fmt::format("window {} has been closed", core.label), ErrorKind::window_closed};
}
Error loop_gone() { return Error{"the event loop no longer runs", ErrorKind::loop_ended}; }

// A request: at once on the main thread, else posted to the loop.
std::expected<void, Error> request(const std::shared_ptr<WindowCore>& core, void (*act)(NativeWindow&)) {
    if (!core->alive) {
        return std::unexpected(gone(*core));
    }
    if (is_main_thread()) {
        if (core->native) {
            act(*core->native);
        }
        return {};
    }
    // The lambda owns the core, since the caller may drop its Window before the loop gets here.
    // Success means that the request was queued: if the window closes first, act is skipped and
    // nobody is told.
    if (!platform::post_to_main([core, act] {
            if (core->native) {
                act(*core->native);
            }
        })) {
        return std::unexpected(loop_gone());
    }
    return {};
}

// A query: answered on the main thread, awaited from elsewhere.
template <typename T>
std::expected<T, Error> query(const std::shared_ptr<WindowCore>& core, T (*ask)(const NativeWindow&)) {
    // Stays empty when the native window is gone by the time the main thread looks, which tells a
    // closed window from an ended loop. Capturing by reference relies on the caller waiting for
    // the lambda.
    std::optional<T> answer;
    if (!run_on_main_and_wait([&] {
            if (core->native) {
                answer = ask(*core->native);
            }
        })) {
        return std::unexpected(loop_gone());
    }
    if (!answer) {
        return std::unexpected(gone(*core));
    }
    return std::move(*answer);
}

// The label must be unused among live windows and not empty. Closing a window frees its label,
// because find_window passes over cores that are no longer alive.
std::expected<Window, Error> build_on_main(AppCore& app, const WindowBuilder::Options& o) {
    if (detail::find_window(app, o.label)) {
        return std::unexpected(Error{fmt::format("a window labelled {} already exists", o.label)});
    }
    if (o.label.empty()) {
        return std::unexpected(Error{"a window needs a label"});
    }
    auto core = std::make_shared<WindowCore>();
    core->app = app.self;
    core->label = o.label;
    {
        // The core is listed before create_window, so a lookup during creation already finds it.
        // The lock ends with this block: held longer, a callback during creation that calls
        // find_window would take the same mutex twice.
        std::lock_guard lock(app.windows_mutex);
        app.windows.push_back(core);
    }
    core->native = app.backend->create_window(core, o);
    // Set before load, so that whatever load triggers at once already sees the flag.
    core->host_load = true;
    core->native->load(detail::resolve_window_url(app.config, o.url));
    return Window(core);
}

// Calls the handler on a copy of the event and returns that copy, so that close_requested can read
// the prevented flag afterwards. Without a handler the event comes back unchanged.
WindowEvent raise_window_event(AppCore& app, const std::shared_ptr<WindowCore>& window, WindowEvent event) {
    if (app.on_window) {
        Window handle(window);
        run_guarded([&] { app.on_window(handle, event); });
    }
    return event;
}

// An event that the handler only hears: it waits for the set-up hook.
void tell_window_event(const std::shared_ptr<AppCore>& app, const std::shared_ptr<WindowCore>& window,
                       WindowEvent event) {
    // The lambda owns the application, window and event, because a held call runs after this
    // function has returned.
    detail::serve_or_hold(*app, [app, window, event] { raise_window_event(*app, window, event); });
}

}  // namespace

Window::Window(std::shared_ptr<detail::WindowCore> core) : core_(std::move(core)) {}

const std::string& Window::label() const { return core_->label; }

bool Window::is_alive() const { return core_->alive; }

std::optional<AppHandle> Window::app() const {
    if (auto app = core_->app.lock()) {
        return AppHandle(std::move(app));
    }
    return std::nullopt;
}

std::expected<std::string, Error> Window::url() const {
    // T is spelled out because it cannot be deduced from a lambda, which must stay without
    // captures to convert to a function pointer.
    return query<std::string>(core_, [](const NativeWindow& n) { return n.url(); });
}

std::expected<void, Error> Window::show() const {
    return request(core_, [](NativeWindow& n) { n.show(); });
}
std::expected<void, Error> Window::hide() const {
    return request(core_, [](NativeWindow& n) { n.hide(); });
}
std::expected<void, Error> Window::minimize() const {
    return request(core_, [](NativeWindow& n) { n.minimize(); });
}
std::expected<void, Error> Window::unminimize() const {
    return request(core_, [](NativeWindow& n) { n.unminimize(); });
}
std::expected<void, Error> Window::maximize() const {
    return request(core_, [](NativeWindow& n) { n.maximize(); });
}
std::expected<void, Error> Window::unmaximize() const {
    return request(core_, [](NativeWindow& n) { n.unmaximize(); });
}
std::expected<void, Error> Window::toggle_maximize() const {
    return request(core_, [](NativeWindow& n) { n.toggle_maximize(); });
}
std::expected<void, Error> Window::set_focus() const {
    return request(core_, [](NativeWindow& n) { n.focus(); });
}
std::expected<void, Error> Window::start_dragging() const {
    return request(core_, [](NativeWindow& n) { n.start_dragging(); });
}
std::expected<void, Error> Window::open_devtools() const {
    return request(core_, [](NativeWindow& n) { n.open_devtools(); });
}

// A window that is closed already has nothing left to close.
std::expected<void, Error> Window::close() const {
    if (!core_->alive) {
        return {};
    }
    // Copies the core, as the handle may be gone when the call runs. There is no direct path for
    // the main thread as in request: window_destroyed frees native, which a handler of the same
    // window may still be using further up the stack. A second close finds native empty and does
    // nothing.
    auto core = core_;
    if (!platform::defer_to_main([core] {
            if (core->native) {
                core->native->destroy();
            }
        })) {
        return std::unexpected(loop_gone());
    }
    return {};
}

std::expected<bool, Error> Window::is_visible() const {
    return query<bool>(core_, [](const NativeWindow& n) { return n.is_visible(); });
}

std::expected<bool, Error> Window::is_maximized() const {
    return query<bool>(core_, [](const NativeWindow& n) { return n.is_maximized(); });
}

std::expected<Size, Error> Window::inner_size() const {
    return query<Size>(core_, [](const NativeWindow& n) { return n.inner_size(); });
}

std::optional<MenuHandle> Window::menu() const {
    // Reads native directly instead of through query, hence the demand for the main thread.
    FRAMEWORK_ASSERT_MAIN_THREAD();
    if (!core_->native) {
        return std::nullopt;
    }
    return core_->native->menu();
}

WindowBuilder::WindowBuilder(std::shared_ptr<detail::AppCore> app, std::string label, std::string url)
    : app_(std::move(app)), options_(std::make_unique<Options>()) {
    options_->label = std::move(label);
    options_->url = std::move(url);
}
// Defaulted here, where Options is a complete type, as unique_ptr needs that to delete it.
WindowBuilder::~WindowBuilder() = default;
WindowBuilder::WindowBuilder(WindowBuilder&&) noexcept = default;
WindowBuilder& WindowBuilder::operator=(WindowBuilder&&) noexcept = default;

WindowBuilder& WindowBuilder::menu(Menu menu) {
    options_->menu = std::move(menu);
    return *this;
}
WindowBuilder& WindowBuilder::center(bool on) {
    options_->center = on;
    return *this;
}
WindowBuilder& WindowBuilder::title(std::string title) {
    options_->title = std::move(title);
    return *this;
}
WindowBuilder& WindowBuilder::decorations(bool on) {
    options_->decorations = on;
    return *this;
}
WindowBuilder& WindowBuilder::inner_size(double width, double height) {
    options_->size = {width, height};
    return *this;
}
WindowBuilder& WindowBuilder::min_inner_size(double width, double height) {
    options_->min_size = Size{width, height};
    return *this;
}
WindowBuilder& WindowBuilder::visible(bool on) {
    options_->visible = on;
    return *this;
}
WindowBuilder& WindowBuilder::resizable(bool on) {
    options_->resizable = on;
    return *this;
}
WindowBuilder& WindowBuilder::skip_taskbar(bool on) {
    options_->skip_taskbar = on;
    return *this;
}
WindowBuilder& WindowBuilder::always_on_top(bool on) {
    options_->always_on_top = on;
    return *this;
}
WindowBuilder& WindowBuilder::focused(bool on) {
    options_->focused = on;
    return *this;
}
WindowBuilder& WindowBuilder::maximized(bool on) {
    options_->maximized = on;
    return *this;
}
WindowBuilder& WindowBuilder::background_color(Color color) {
    options_->background = color;
    return *this;
}
WindowBuilder& WindowBuilder::minimizable(bool on) {
    options_->minimizable = on;
    return *this;
}
WindowBuilder& WindowBuilder::maximizable(bool on) {
    options_->maximizable = on;
    return *this;
}

std::expected<Window, Error> WindowBuilder::build() {
    // Moving from a builder empties app_ and options_, so this also stops a moved-from builder
    // before options_ is dereferenced below.
    if (!app_) {
        return std::unexpected(Error{"the application is gone"});
    }
    std::optional<std::expected<Window, Error>> result;
    // The options are passed by const reference and outlast the call, but a second build with the
    // same label is refused while the first window lives.
    if (!run_on_main_and_wait([&] { result = build_on_main(*app_, *options_); })) {
        return std::unexpected(loop_gone());
    }
    return std::move(*result);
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

std::shared_ptr<WindowCore> find_window(const AppCore& app, std::string_view label) {
    std::lock_guard lock(app.windows_mutex);
    for (const auto& w : app.windows) {
        if (w->label == label && w->alive) {
            return w;
        }
    }
    return nullptr;
}

// Returns true when the window must stay open. With the application gone nobody can object, so the
// answer is false.
bool close_requested(const std::shared_ptr<WindowCore>& window) {
    auto app = window->app.lock();
    if (!app) {
        return false;
    }
    if (!app->serving) {
        // The window stays until the request is asked again, once the set-up hook has returned.
        app->held_calls.emplace_back([window] {
            // The window may have been destroyed while this call was held, so native is tested
            // again before the handler is asked.
            if (window->native && !close_requested(window)) {
                window->native->destroy();
            }
        });
        return true;
    }
    auto event = raise_window_event(*app, window, CloseRequested{});
    // std::get throws if the event holds another kind, so a handler may change its fields but not
    // its kind.
    return std::get<CloseRequested>(event).prevented;
}

void window_destroyed(const std::shared_ptr<WindowCore>& window) {
    // Cleared first, so that code running during the reset of native already sees the window as
    // closed.
    window->alive = false;
    window->native.reset();
    auto app = window->app.lock();
    if (!app) {
        return;
    }
    bool none_left = false;
    {
        // Erasing and counting share one lock, which is released before the handlers run, as they
        // may look up or build windows and need the mutex.
        std::lock_guard lock(app->windows_mutex);
        std::erase(app->windows, window);
        none_left = app->windows.empty();
    }
    tell_window_event(app, window, Destroyed{});
    if (none_left && app->running) {
        if (app->on_run) {
            AppHandle handle(app);
            run_guarded([&] { app->on_run(handle, ExitRequested{}); });
        }
        platform::quit_loop();
    }
}

void window_resized(const std::shared_ptr<WindowCore>& window, Size size) {
    // A report that repeats the last size is dropped: 800 by 600 reported twice in a row raises
    // one event.
    if (size.width == window->last_size.width && size.height == window->last_size.height) {
        return;
    }
    window->last_size = size;
    if (auto app = window->app.lock()) {
        tell_window_event(app, window, Resized{size});
        deliver_event(*app, window->label, "framework://resized", {{"width", size.width}, {"height", size.height}},
                      std::nullopt);
    }
}

void window_focused(const std::shared_ptr<WindowCore>& window, bool focused) {
    if (auto app = window->app.lock()) {
        tell_window_event(app, window, Focused{focused});
    }
}

void menu_item_chosen(const std::shared_ptr<WindowCore>& window, const std::string& id) {
    auto app = window->app.lock();
    if (app && app->on_menu) {
        detail::serve_or_hold(*app, [app, window, id] {
            Window handle(window);
            run_guarded([&] { app->on_menu(handle, id); });
        });
    }
}

void page_committed(WindowCore& window, std::string address) {
    auto app = window.app.lock();
    // Worked out before address is moved from on the next line. With the application gone the page
    // gets no access.
    window.access = app ? page_access(app->config, window.label, address) : PageAccess::none;
    window.committed_address = std::move(address);
}

}  // namespace detail
}  // namespace framework
