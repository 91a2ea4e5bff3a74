#include "watched_host.hpp"

#include <cstdlib>
#include <cstring>

#include <framework/application.hpp>
#include <framework/failure.hpp>

#include "app/entry.hpp"
#include "report.hpp"

namespace kelmo::bench {
namespace {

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

// The windows exist once the build returns, before the loop has drawn any of them.
void watch_windows() {
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l != nullptr; l = l->next) {
        WebKitWebView* view = web_view_in(GTK_WIDGET(l->data));
        const char* uri = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
        if (uri != nullptr && std::strstr(uri, "splashscreen_cube.html") != nullptr) {
            watch_first_draw(GTK_WIDGET(l->data));
        } else if (uri != nullptr && std::strstr(uri, "index.html") != nullptr) {
            watch_page_loaded(view);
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
        framework::App app = app::entry::build_app();
        report_once("built");
        watch_windows();
        report_when_looping();
        app.run([](framework::AppHandle&, framework::RunEvent) {});
    });
    std::exit(1);
}

}  // namespace kelmo::bench
