/*
 * Collects a window's options and builds it on the main thread: build hands them to build_on_main,
 * which creates the GtkWindow, an optional menu bar and the web view, connects the signals and
 * starts the first load. A WindowCore ties these together, and the signal handlers reach it
 * through shared pointers of their own. The handlers keep its state current: the last press, size
 * and committed address, and on destruction the cleared pointers and the list of open windows.
 * Messages and navigations of the page pass through here too, and the last window to close ends
 * the main loop.
 */
#include <framework/failure.hpp>
#include <framework/log_sink.hpp>
#include <framework/menu.hpp>

#include "compositing.hpp"
#include "gtk/app_core.hpp"
#include "gtk/main_thread.hpp"
#include "gtk/menu_bar.hpp"
#include "uri.hpp"

namespace framework {

// Defined here and held through a unique_ptr, which is why the builder's destructor and moves are
// defaulted further down, where the type is complete.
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
};

namespace {

using detail::AppCore;
using detail::WindowCore;
using Core = std::shared_ptr<WindowCore>;

// Signal handlers get a heap-held strong reference, dropped when the window is destroyed.
Core& core_of(gpointer data) { return *static_cast<Core*>(data); }

// Runs when GLib drops the closure, on disconnect or when the emitting object goes, and frees the
// Core that connect allocated for that one handler.
void release_core(gpointer data, GClosure*) { delete static_cast<Core*>(data); }

template <typename Fn>
void connect(gpointer instance, const char* signal, Fn handler, const Core& core) {
    // The handlers own the WindowCore, while it holds its widgets as plain pointers, so these
    // references form no cycle.
    g_signal_connect_data(instance, signal, G_CALLBACK(handler), new Core(core), release_core, GConnectFlags(0));
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto& core = core_of(data);
    auto app = core->app.lock();
    if (!app) {
        // FALSE lets GTK go on to destroy the window, which leads to on_destroy; TRUE keeps it
        // open. With the application gone there is no handler to ask, so the close goes ahead.
        return FALSE;
    }
    auto event = gtk::raise_window_event(*app, core, CloseRequested{});
    return std::get<CloseRequested>(event).prevented ? TRUE : FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
    // A copy, not a reference: the WindowCore must last to the end of this handler even after its
    // list entry is gone.
    auto core = core_of(data);
    // alive is cleared before anything else, so handles used by the event handlers below get an
    // error or nullopt instead of reaching widgets that are being destroyed.
    core->alive = false;
    core->window = nullptr;
    core->view = nullptr;
    core->menu_bar.reset();
    auto app = core->app.lock();
    if (!app) {
        return;
    }
    bool none_left = false;
    {
        // The lock covers only the list. It is released before the events go out, so a handler can
        // look up or open windows without this function holding the mutex.
        std::lock_guard lock(app->windows_mutex);
        std::erase(app->windows, core);
        none_left = app->windows.empty();
    }
    gtk::raise_window_event(*app, core, Destroyed{});
    // For the last window the order is Destroyed, then ExitRequested, then the end of the loop.
    // gtk_main_quit is called only while running is set.
    if (none_left && app->running) {
        if (app->on_run) {
            AppHandle handle(app);
            run_guarded([&] { app->on_run(handle, ExitRequested{}); });
        }
        gtk_main_quit();
    }
}

gboolean on_configure(GtkWidget*, GdkEvent*, gpointer data) {
    auto& core = core_of(data);
    auto size = detail::inner_size_of(*core);
    // GTK sends configure-event for moves too. With a last size of 800 by 600, moving the window
    // raises nothing, while a change to 900 by 600 raises Resized and tells the page once.
    if (size.width != core->last_size.width || size.height != core->last_size.height) {
        // Stored before the handlers run, so a configure-event they cause is compared with the new
        // size.
        core->last_size = size;
        if (auto app = core->app.lock()) {
            gtk::raise_window_event(*app, core, Resized{size});
            gtk::deliver_event(*app, core->label, "framework://resized",
                               {{"width", size.width}, {"height", size.height}}, std::nullopt);
        }
    }
    return FALSE;
}

gboolean on_focus(GtkWidget*, GdkEventFocus* event, gpointer data) {
    auto& core = core_of(data);
    if (auto app = core->app.lock()) {
        // Connected to both focus-in-event and focus-out-event; event->in is nonzero only when
        // focus is gained.
        gtk::raise_window_event(*app, core, Focused{event->in != 0});
    }
    return FALSE;
}

gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto& core = core_of(data);
    // Window::start_dragging passes these values to the window manager. FALSE lets the page
    // receive the press as well.
    core->last_press = {event->button, event->x_root, event->y_root, event->time};
    return FALSE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    // The address is taken at commit, when the page has really changed. An earlier stage would
    // record a target that may still fail, and on_decide_policy would judge the current page by
    // it.
    if (event == WEBKIT_LOAD_COMMITTED) {
        const char* uri = webkit_web_view_get_uri(view);
        core_of(data)->committed_address = uri ? uri : "";
    }
}

// A page that is not the application's own may not take its window to the asset set: the
// pages there have rights the page must not borrow.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        return FALSE;
    }
    auto& core = core_of(data);
    auto app = core->app.lock();
    if (!app) {
        return FALSE;
    }
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const auto& security = app->config.security;
    auto to = parse_uri(target ? target : "");
    auto from = parse_uri(core->committed_address);
    // host_load admits one navigation: it is read and reset in the same step, so a later one
    // started by the page does not inherit it.
    bool host_load = std::exchange(core->host_load, false);
    bool to_assets = to.scheme == security.scheme;
    bool from_assets = from.scheme == security.scheme && from.host == security.host;
    if (to_assets && !from_assets && !host_load) {
        gtk::log_refusal(*app, *core, fmt::format("navigation to {} refused", target ? target : ""));
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // FALSE leaves the decision to WebKit's default handling.
    return FALSE;
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
    auto& core = core_of(data);
    // The page's reply may be given after this handler has returned, so context and reply each get
    // a reference that answer drops again.
    auto* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
    webkit_script_message_reply_ref(reply);
    // The reply is owned here until answered; it is only touched on the main thread.
    auto answer = [reply, context](std::string text) {
        auto* result = jsc_value_new_string(context, text.c_str());
        webkit_script_message_reply_return_value(reply, result);
        g_object_unref(result);
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    };
    if (!jsc_value_is_string(value)) {
        answer(R"({"ok":false,"error":"call refused: not sent by the application's interface"})");
        // TRUE tells WebKit that the message is handled and that the reply comes through the reply
        // object, now or later.
        return TRUE;
    }
    char* text = jsc_value_to_string(value);
    std::string message(text);
    g_free(text);
    gtk::receive_page_message(core, message, std::move(answer));
    return TRUE;
}

// X11 window managers read the functions as the window's Motif hints; with GDK_FUNC_ALL the
// functions named are the ones taken away.
void on_realize(GtkWidget* widget, gpointer removed) {
    // The GdkWindow does not exist before realize, so the functions cannot be set when the
    // GtkWindow is created.
    gdk_window_set_functions(gtk_widget_get_window(widget),
                             static_cast<GdkWMFunction>(GDK_FUNC_ALL | GPOINTER_TO_INT(removed)));
}

void set_functions(GtkWindow* window, const WindowBuilder::Options& o) {
    // With minimizable off and maximizable on, removed is GDK_FUNC_MINIMIZE, and on_realize sets
    // GDK_FUNC_ALL | GDK_FUNC_MINIMIZE: every function but minimizing. If nothing is removed, the
    // window manager's defaults stay untouched.
    const int removed = (o.minimizable ? 0 : GDK_FUNC_MINIMIZE) | (o.maximizable ? 0 : GDK_FUNC_MAXIMIZE);
    if (removed != 0) {
        g_signal_connect(window, "realize", G_CALLBACK(on_realize), GINT_TO_POINTER(removed));
    }
}

void set_icon(GtkWindow* window, std::span<const unsigned char> png) {
    if (png.empty()) {
        return;
    }
    auto* loader = gdk_pixbuf_loader_new();
    if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
        if (auto* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) {
            // The pixbuf is borrowed from the loader; the window takes a reference of its own, so
            // the loader can go afterwards.
            gtk_window_set_icon(window, pixbuf);
        }
    } else {
        // A loader has to be closed before its last reference goes, also when the data was not an
        // image. The window then keeps its default icon.
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
}

// The sizes are the page's: the menu bar comes on top, and the minimum bounds the web view.
void set_inner_sizes(const WindowCore& core, const WindowBuilder::Options& o) {
    auto* view = GTK_WIDGET(core.view);
    // For a page of 800 by 600 under a bar of 27 the default size is 800 by 627. Fractions are cut
    // off.
    gtk_window_set_default_size(core.window, static_cast<int>(o.size.width),
                                static_cast<int>(o.size.height) + detail::menu_bar_height(core));
    // GTK sizes a non-resizable window by what its content requests and ignores the default size,
    // so the view has to request the full size. min_size then plays no part.
    if (!o.resizable) {
        gtk_widget_set_size_request(view, static_cast<int>(o.size.width), static_cast<int>(o.size.height));
    } else if (o.min_size) {
        gtk_widget_set_size_request(view, static_cast<int>(o.min_size->width), static_cast<int>(o.min_size->height));
    }
}

WebKitWebView* create_web_view(AppCore& app, const Core& core) {
    auto* content = webkit_user_content_manager_new();
    auto script_text = gtk::script_interface(app, core->label);
    // Injected at document start, so the interface exists before the page's own scripts run, and
    // only in the top frame, so embedded frames do not get it.
    auto* script = webkit_user_script_new(script_text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "framework", nullptr);
    // The detail after the two colons limits the handler to messages sent under the name
    // registered above.
    connect(content, "script-message-with-reply-received::framework", on_script_message, core);

    auto* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, TRUE);
    // A page reaches the clipboard only through the framework's operations, under their grants.
    webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
    if (compositing_left_off()) {
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    // The context and content manager can be set only while the view is constructed, so both must
    // be ready by now. The view takes its own references, and the local ones are dropped below.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context,
                                              "user-content-manager", content, "settings", settings, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    connect(view, "load-changed", on_load_changed, core);
    connect(view, "decide-policy", on_decide_policy, core);
    connect(view, "button-press-event", on_press, core);
    // The view is returned with a floating reference, which the box takes over when the view is
    // packed.
    return view;
}

std::expected<Window, Error> build_on_main(AppCore& app, const WindowBuilder::Options& o) {
    // Both checks come before anything is created, so a refused build leaves nothing to undo.
    // Closed windows do not count, and their labels can be used again.
    if (detail::find_window(app, o.label)) {
        return std::unexpected(Error{fmt::format("a window labelled {} already exists", o.label)});
    }
    if (o.label.empty()) {
        return std::unexpected(Error{"a window needs a label"});
    }
    auto core = std::make_shared<WindowCore>();
    core->app = app.self;
    core->label = o.label;

    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    core->window = window;
    gtk_window_set_title(window, o.title.value_or(app.config.product_name).c_str());
    gtk_window_set_decorated(window, o.decorations);
    gtk_window_set_resizable(window, o.resizable);
    gtk_window_set_skip_taskbar_hint(window, o.skip_taskbar);
    // skip_taskbar hides the window from the pager as well.
    gtk_window_set_skip_pager_hint(window, o.skip_taskbar);
    gtk_window_set_keep_above(window, o.always_on_top);
    // focused only decides whether the window takes focus when it appears; the next call lets it
    // be focused later in either case.
    gtk_window_set_focus_on_map(window, o.focused);
    gtk_window_set_accept_focus(window, TRUE);
    if (o.center) {
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    }
    if (o.maximized) {
        // Asked for before the window is shown; GTK remembers it and applies it once the window is
        // mapped.
        gtk_window_maximize(window);
    }
    set_functions(window, o);
    set_icon(window, app.window_icon);

    auto* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    if (o.menu) {
        // The core owns the menu bar, so a shared pointer in the bar's callback could keep the
        // core alive through itself. A menu choice made after the window or application is gone
        // does nothing.
        std::weak_ptr<WindowCore> weak = core;
        core->menu_bar = gtk::create_menu_bar(*o.menu, window, [weak](const std::string& id) {
            auto c = weak.lock();
            auto a = c ? c->app.lock() : nullptr;
            if (a && a->on_menu) {
                Window handle(c);
                run_guarded([&] { a->on_menu(handle, id); });
            }
        });
        gtk_box_pack_start(GTK_BOX(box), gtk::menu_bar_widget(*core->menu_bar), FALSE, FALSE, 0);
    }
    core->view = create_web_view(app, core);
    // The view expands and fills while the bar does not, so extra height goes to the page.
    gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(core->view), TRUE, TRUE, 0);

    connect(window, "delete-event", on_delete, core);
    connect(window, "destroy", on_destroy, core);
    connect(window, "configure-event", on_configure, core);
    connect(window, "focus-in-event", on_focus, core);
    connect(window, "focus-out-event", on_focus, core);
    {
        std::lock_guard lock(app.windows_mutex);
        // Listed before it is shown and loaded, so find_window already knows the window when its
        // first events arrive.
        app.windows.push_back(core);
    }

    // Shows the contents but not the window itself, so one with visible off stays hidden while its
    // menu bar can be measured.
    gtk_widget_show_all(box);
    set_inner_sizes(*core, o);  // the menu bar's height is known once its items are shown
    if (o.visible) {
        gtk_widget_show(GTK_WIDGET(window));
    }
    // Set right before the load, because no page is committed yet and on_decide_policy would
    // otherwise refuse the window's own first navigation to the asset scheme.
    core->host_load = true;
    webkit_web_view_load_uri(core->view, detail::resolve_window_url(app.config, o.url).c_str());
    return Window(core);
}

}  // namespace

WindowBuilder::WindowBuilder(std::shared_ptr<detail::AppCore> app, std::string label, std::string url)
    : app_(std::move(app)), options_(std::make_unique<Options>()) {
    // The setters below only store values; nothing reaches GTK before build.
    options_->label = std::move(label);
    options_->url = std::move(url);
}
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
    // This is the page's size; set_inner_sizes adds the menu bar's height.
    options_->size = {width, height};
    return *this;
}
WindowBuilder& WindowBuilder::min_inner_size(double width, double height) {
    // Has an effect only on a resizable window.
    options_->min_size = Size{width, height};
    return *this;
}
WindowBuilder& WindowBuilder::visible(bool on) {
    options_->visible = on;
    return *this;
}
WindowBuilder& WindowBuilder::resizable(bool on) {
    // When off, the window is held at the size given to inner_size.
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

WindowBuilder& WindowBuilder::minimizable(bool on) {
    options_->minimizable = on;
    return *this;
}
WindowBuilder& WindowBuilder::maximizable(bool on) {
    options_->maximizable = on;
    return *this;
}

std::expected<Window, Error> WindowBuilder::build() {
    // app_ is also null in a builder that has been moved from, and its options_ is null too, so
    // this check has to come before both are dereferenced.
    if (!app_) {
        return std::unexpected(Error{"the application is gone"});
    }
    std::optional<std::expected<Window, Error>> result;
    // The lambda may use references because the call waits for it; when it returns true, result
    // has been filled with a window or an error. The options are only read, so the builder can
    // build again once the label is free.
    if (!gtk::run_on_main_and_wait([&] { result = build_on_main(*app_, *options_); })) {
        return std::unexpected(Error{"the event loop no longer runs"});
    }
    return std::move(*result);
}

}  // namespace framework
