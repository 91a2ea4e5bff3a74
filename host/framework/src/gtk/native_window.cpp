/*
 * Builds a GTK window with an optional menu bar above a WebKit view, and links both to the
 * framework's WindowCore. Events go inward: a signal handler gets the core from its data and calls
 * a detail function. Commands go outward through GtkNativeWindow's methods, which act on the
 * stored window and view. create_native_window puts the parts together in an order that matters,
 * since some settings must precede realisation and the sizes need the finished menu bar. The
 * core's native object can be null, so code that reaches the window through the core tests for
 * that.
 */
#include "gtk/native_window.hpp"

#include <framework/log_sink.hpp>
#include <framework/menu.hpp>

#include "gtk/compositing.hpp"
#include "gtk/menu_bar.hpp"
#include "gtk/native.hpp"

namespace framework::gtk {
namespace {

using detail::WindowCore;
using Core = std::shared_ptr<WindowCore>;

// Signal handlers get a heap-held strong reference, dropped when the window is destroyed.
Core& core_of(gpointer data) { return *static_cast<Core*>(data); }

// The cast is unchecked and relies on the core's native object being a GtkNativeWindow. Null stays
// null, and callers test for it.
GtkNativeWindow* native_of(const Core& core) { return static_cast<GtkNativeWindow*>(core->native.get()); }

void release_core(gpointer data, GClosure*) { delete static_cast<Core*>(data); }

// Each connection gets its own heap-held Core, which release_core deletes when GLib drops the
// closure. Until then the connection keeps the core alive.
template <typename Fn>
void connect(gpointer instance, const char* signal, Fn handler, const Core& core) {
    g_signal_connect_data(instance, signal, G_CALLBACK(handler), new Core(core), release_core, GConnectFlags(0));
}

// TRUE stops GTK's default action, which is to destroy the window. FALSE lets the close go on, and
// on_destroy follows.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    return detail::close_requested(core_of(data)) ? TRUE : FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
    // A copy: the handler's own reference goes as the window does.
    auto core = core_of(data);
    detail::window_destroyed(core);
}

// GTK sends this for moves as well as for new sizes, so the same size can be reported again. FALSE
// lets GTK's own handling of the event run.
gboolean on_configure(GtkWidget*, GdkEvent*, gpointer data) {
    auto& core = core_of(data);
    if (auto* native = native_of(core)) {
        detail::window_resized(core, native->inner_size());
    }
    return FALSE;
}

// Serves both focus signals; event->in is nonzero when the window gains the focus.
gboolean on_focus(GtkWidget*, GdkEventFocus* event, gpointer data) {
    detail::window_focused(core_of(data), event->in != 0);
    return FALSE;
}

// Keeps the press for start_dragging, which has no event of its own to take the button, position
// and time from. FALSE lets the web view still receive the click.
gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    if (auto* native = native_of(core_of(data))) {
        native->last_press = {event->button, event->x_root, event->y_root, event->time};
    }
    return FALSE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    // At commit the address is final for this load, after any redirects; before that it can still
    // change.
    if (event == WEBKIT_LOAD_COMMITTED) {
        const char* uri = webkit_web_view_get_uri(view);
        detail::page_committed(*core_of(data), uri ? uri : "");
    }
}

// FALSE leaves the decision to WebKit, which by default goes ahead. TRUE says it was settled here,
// so it must go with the call to ignore.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        return FALSE;
    }
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (detail::navigation_allowed(*core_of(data), target ? target : "")) {
        return FALSE;
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
    auto& core = core_of(data);
    // Context and reply are lent for the length of the signal. The extra references let the answer
    // come after this handler has returned. answer releases both, so it must be called exactly
    // once: a second call would release them again, and no call would leak them.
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
        return TRUE;
    }
    char* text = jsc_value_to_string(value);
    detail::receive_page_message(core, text, std::move(answer));
    g_free(text);
    // Tells WebKit that the reply is taken care of, even when answer runs later.
    return TRUE;
}

void set_icon(GtkWindow* window, std::span<const unsigned char> png) {
    if (png.empty()) {
        return;
    }
    auto* loader = gdk_pixbuf_loader_new();
    if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
        // The pixbuf belongs to the loader; the window takes its own reference, so the loader can
        // be released below.
        if (auto* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) {
            gtk_window_set_icon(window, pixbuf);
        }
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
}

// Decoding the icon and handing it to the window system at realize cost about 2 ms ahead of
// the first frame; it follows that frame instead.
gboolean on_first_draw(GtkWidget* widget, cairo_t*, gpointer data) {
    auto* native = static_cast<GtkNativeWindow*>(data);
    native->first_frame_drawn = true;
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(on_first_draw), data);
    set_icon(native->window, native->icon);
    return FALSE;
}

// X11 window managers read the functions as the window's Motif hints; with GDK_FUNC_ALL the
// functions named are the ones taken away.
void on_realize(GtkWidget* widget, gpointer removed) {
    // The GdkWindow exists only once the widget is realised, which is why this waits for the
    // signal.
    gdk_window_set_functions(gtk_widget_get_window(widget),
                             static_cast<GdkWMFunction>(GDK_FUNC_ALL | GPOINTER_TO_INT(removed)));
}

void set_functions(GtkWindow* window, const WindowBuilder::Options& o) {
    // The flags travel to on_realize inside the pointer argument. With minimizable false and
    // maximizable true, removed is GDK_FUNC_MINIMIZE, and the window keeps all functions but that
    // one. When nothing is removed no handler is connected.
    const int removed = (o.minimizable ? 0 : GDK_FUNC_MINIMIZE) | (o.maximizable ? 0 : GDK_FUNC_MAXIMIZE);
    if (removed != 0) {
        g_signal_connect(window, "realize", G_CALLBACK(on_realize), GINT_TO_POINTER(removed));
    }
}

// The window's own background shows until the web view has a frame of the page; the web view's is
// the page's base, beneath whatever the page draws.
void set_background(const GtkNativeWindow& native, Color color) {
    // GdkRGBA wants values from 0 to 1. Dividing by 255.0 keeps the fraction: 51 becomes 0.2 and
    // 255 becomes 1.
    const GdkRGBA rgba{color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0};
    webkit_web_view_set_background_color(native.view, &rgba);
    GtkCssProvider* css = gtk_css_provider_new();
    gchar* text = gdk_rgba_to_string(&rgba);
    // The doubled braces print as single ones, and gdk_rgba_to_string writes a form CSS reads,
    // such as "* { background-color: rgb(51,51,51); }".
    const std::string rule = fmt::format("* {{ background-color: {}; }}", text);
    g_free(text);
    gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
    // A provider added to one style context does not reach child widgets or other windows, so "*"
    // matches this window alone.
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(native.window)), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
}

// The sizes are the page's: the menu bar comes on top, and the minimum bounds the web view.
void set_inner_sizes(const GtkNativeWindow& native, const WindowBuilder::Options& o) {
    auto* view = GTK_WIDGET(native.view);
    // A page of 800 by 600 under a menu bar 30 high asks for a window of 800 by 630; inner_size
    // takes the 30 off again.
    gtk_window_set_default_size(native.window, static_cast<int>(o.size.width),
                                static_cast<int>(o.size.height) + native.menu_bar_height());
    // GTK fits a window that cannot be resized to what its content requests and not to the default
    // size, so the view itself must ask for the full size. min_size plays no part then.
    if (!o.resizable) {
        gtk_widget_set_size_request(view, static_cast<int>(o.size.width), static_cast<int>(o.size.height));
    } else if (o.min_size) {
        gtk_widget_set_size_request(view, static_cast<int>(o.min_size->width), static_cast<int>(o.min_size->height));
    }
}

WebKitWebView* create_web_view(detail::AppCore& app, WebKitWebContext* web_context, const Core& core) {
    auto* content = webkit_user_content_manager_new();
    auto script_text = detail::script_interface(app, core->label);
    // Injected at document start, so the interface is there before the page's own scripts run.
    // Frames inside the page do not get it.
    auto* script = webkit_user_script_new(script_text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    // The name must match the detail after "::" in the signal below, or on_script_message is not
    // called. Both are in place before the view exists, so no page can send a message too early.
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "framework", nullptr);
    connect(content, "script-message-with-reply-received::framework", on_script_message, core);

    auto* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, TRUE);
    // A page reaches the clipboard only through the framework's operations, under their grants.
    webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
    if (compositing_left_off()) {
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    // The context and the content manager can be given only at construction. The view takes its
    // own references, so the local ones to settings and content are dropped right after.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                              "user-content-manager", content, "settings", settings, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    connect(view, "load-changed", on_load_changed, core);
    connect(view, "decide-policy", on_decide_policy, core);
    connect(view, "button-press-event", on_press, core);
    // The reference is still floating; packing the view into the box in create_native_window takes
    // it over.
    return view;
}

}  // namespace

void GtkNativeWindow::show() { gtk_widget_show(GTK_WIDGET(window)); }
void GtkNativeWindow::hide() { gtk_widget_hide(GTK_WIDGET(window)); }
void GtkNativeWindow::minimize() { gtk_window_iconify(window); }
void GtkNativeWindow::unminimize() { gtk_window_deiconify(window); }
void GtkNativeWindow::maximize() { gtk_window_maximize(window); }
void GtkNativeWindow::unmaximize() { gtk_window_unmaximize(window); }
void GtkNativeWindow::toggle_maximize() {
    gtk_window_is_maximized(window) ? gtk_window_unmaximize(window) : gtk_window_maximize(window);
}
void GtkNativeWindow::focus() { gtk_window_present(window); }
void GtkNativeWindow::start_dragging() {
    // A button of 0 stands for no recorded press and is replaced by 1, the left button.
    const auto& p = last_press;
    gtk_window_begin_move_drag(window, static_cast<int>(p.button ? p.button : 1), static_cast<int>(p.x_root),
                               static_cast<int>(p.y_root), p.time);
}
void GtkNativeWindow::open_devtools() { webkit_web_inspector_show(webkit_web_view_get_inspector(view)); }
// Goes straight to "destroy" without a "delete-event", so close_requested is not asked.
void GtkNativeWindow::destroy() { gtk_widget_destroy(GTK_WIDGET(window)); }

bool GtkNativeWindow::is_visible() const { return gtk_widget_get_visible(GTK_WIDGET(window)) != 0; }
bool GtkNativeWindow::is_maximized() const { return gtk_window_is_maximized(window) != 0; }

// On Windows the menu bar lies outside the client area, so a window's inner size is its page's.
Size GtkNativeWindow::inner_size() const {
    int width = 0;
    int height = 0;
    // This size leaves out the frame the window manager draws but includes the menu bar, which is
    // taken off below.
    gtk_window_get_size(window, &width, &height);
    return Size{static_cast<double>(width), static_cast<double>(height - menu_bar_height())};
}

std::string GtkNativeWindow::url() const {
    // WebKit gives null while no page has been loaded; that becomes an empty string.
    const char* uri = webkit_web_view_get_uri(view);
    return uri ? uri : "";
}

std::optional<MenuHandle> GtkNativeWindow::menu() const {
    if (!menu_bar) {
        return std::nullopt;
    }
    return make_menu_handle(menu_bar);
}

void GtkNativeWindow::load(const std::string& address) { webkit_web_view_load_uri(view, address.c_str()); }

void GtkNativeWindow::evaluate_script(const std::string& script) {
    // Returns before the script has run. With no callback given, the script's result and any error
    // in it are dropped.
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

int GtkNativeWindow::menu_bar_height() const {
    if (!menu_bar) {
        return 0;
    }
    // The natural height can be asked for before the window has been laid out, which
    // set_inner_sizes depends on.
    int natural = 0;
    gtk_widget_get_preferred_height(menu_bar_widget(*menu_bar), nullptr, &natural);
    return natural;
}

std::unique_ptr<GtkNativeWindow> create_native_window(detail::AppCore& app, WebKitWebContext* context,
                                                      const Core& core, const WindowBuilder::Options& o) {
    auto native = std::make_unique<GtkNativeWindow>();
    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    native->window = window;
    gtk_window_set_title(window, o.title.value_or(app.config.product_name).c_str());
    gtk_window_set_decorated(window, o.decorations);
    gtk_window_set_resizable(window, o.resizable);
    gtk_window_set_skip_taskbar_hint(window, o.skip_taskbar);
    gtk_window_set_skip_pager_hint(window, o.skip_taskbar);
    gtk_window_set_keep_above(window, o.always_on_top);
    gtk_window_set_focus_on_map(window, o.focused);
    gtk_window_set_accept_focus(window, TRUE);
    if (o.center) {
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    }
    if (o.maximized) {
        gtk_window_maximize(window);
    }
    // Must come before the window is shown: showing realises it, and a handler connected after
    // that would miss the signal.
    set_functions(window, o);
    native->icon = app.window_icon;

    auto* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    if (o.menu) {
        // A strong reference would close a circle: the core owns the native object, that holds the
        // menu bar, and the bar holds this callback. Neither would then be freed.
        std::weak_ptr<WindowCore> weak = core;
        native->menu_bar = create_menu_bar(*o.menu, window, [weak](const std::string& id) {
            if (auto c = weak.lock()) {
                detail::menu_item_chosen(c, id);
            }
        });
        gtk_box_pack_start(GTK_BOX(box), menu_bar_widget(*native->menu_bar), FALSE, FALSE, 0);
    }
    native->view = create_web_view(app, context, core);
    gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(native->view), TRUE, TRUE, 0);
    if (o.background) {
        set_background(*native, *o.background);
    }

    connect(window, "delete-event", on_delete, core);
    connect(window, "destroy", on_destroy, core);
    connect(window, "configure-event", on_configure, core);
    connect(window, "focus-in-event", on_focus, core);
    connect(window, "focus-out-event", on_focus, core);
    // The handler goes with its first call, or with the window before that.
    g_signal_connect_after(window, "draw", G_CALLBACK(on_first_draw), native.get());

    // Shows the contents but not the window itself, so a window built with visible false stays
    // hidden until show().
    gtk_widget_show_all(box);
    set_inner_sizes(*native, o);  // the menu bar's height is known once its items are shown
    if (o.visible) {
        gtk_widget_show(GTK_WIDGET(window));
    }
    // The object is not put into the core here. on_configure, on_press and the two lookups below
    // reach it through core->native, so they depend on the caller storing it there.
    return native;
}

// Gives null once the core has no native object, so callers must test the result before use.
GtkWindow* native_window(const Window& window) {
    auto* native = static_cast<GtkNativeWindow*>(window.core()->native.get());
    return native ? native->window : nullptr;
}

WebKitWebView* native_web_view(const Window& window) {
    auto* native = static_cast<GtkNativeWindow*>(window.core()->native.get());
    return native ? native->view : nullptr;
}

}  // namespace framework::gtk
