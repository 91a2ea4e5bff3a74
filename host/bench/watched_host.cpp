/*
 * Runs the application's own entry steps with a report between them. The splash draw is caught by
 * an emission hook that has to be in place before the build, while the main page is looked for
 * among the toplevel windows after it. Both searches recognise a window by the address of the
 * first web view inside it.
 */
#include "watched_host.hpp"

#include <cstdlib>
#include <cstring>

#include <framework/application.hpp>
#include <framework/failure.hpp>

#include "app/entry.hpp"
#include "report.hpp"

namespace kelmo::bench {
namespace {

// Searches depth first and stops at the first match. The caller owns the list of children but not
// the widgets in it, so only the list is freed.
WebKitWebView* web_view_in(GtkWidget* widget) {
    if (WEBKIT_IS_WEB_VIEW(widget)) {
        return WEBKIT_WEB_VIEW(widget);
    }
    if (!GTK_IS_CONTAINER(widget)) {
        return nullptr;
    }
    WebKitWebView* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* l = children; l != nullptr && found == nullptr; l = l->next) {
        found = web_view_in(GTK_WIDGET(l->data));
    }
    g_list_free(children);
    return found;
}

// Null when the window has no web view or the view has no address yet, so callers test it before
// strstr.
const char* page_of(GtkWidget* window) {
    WebKitWebView* view = web_view_in(window);
    return view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
}

// The build draws the splash window before it returns: every draw of a window is looked at from
// the start.
void watch_splash_draw() {
    // The "draw" signal is registered when the widget class is initialised; before that the lookup
    // would give 0.
    g_type_class_ref(GTK_TYPE_WINDOW);
    g_signal_add_emission_hook(
        g_signal_lookup("draw", GTK_TYPE_WIDGET), 0,
        [](GSignalInvocationHint*, guint, const GValue* values, gpointer) -> gboolean {
            auto* widget = GTK_WIDGET(g_value_get_object(&values[0]));
            const char* page = GTK_IS_WINDOW(widget) ? page_of(widget) : nullptr;
            if (page != nullptr && std::strstr(page, "splashscreen_cube.html") != nullptr) {
                report_once("drawn");
                // FALSE removes the hook; TRUE keeps it for the next draw.
                return FALSE;
            }
            return TRUE;
        },
        nullptr, nullptr);
}

// The main window exists once the build returns, long before its page has loaded.
void watch_main_load() {
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l != nullptr; l = l->next) {
        const char* page = page_of(GTK_WIDGET(l->data));
        if (page != nullptr && std::strstr(page, "index.html") != nullptr) {
            watch_page_loaded(web_view_in(GTK_WIDGET(l->data)));
        }
    }
    g_list_free(toplevels);
}

}  // namespace

void run_watched_host() {
    report_once("entered");
    app::entry::start_logging();
    report_once("logging started");
    framework::run_guarded([] {
        watch_splash_draw();
        framework::App app = app::entry::build_app();
        report_once("built");
        watch_main_load();
        report_when_looping();
        app.run([](framework::AppHandle&, framework::RunEvent) {});
    });
    std::exit(1);
}

}  // namespace kelmo::bench
