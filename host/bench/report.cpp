/*
 * Writes a line with the event's name and monotonic time to the report descriptor the first time
 * each event happens; the GTK and WebKit hooks all go through that one function.
 */
#include "report.hpp"

#include <unistd.h>

#include <ctime>
#include <set>
#include <string>

namespace kelmo::bench {

std::int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

void report_once(const char* event) {
    static std::set<std::string> reported;
    if (!reported.insert(event).second) {
        return;
    }
    // The driver splits this at the last space and subtracts its own start time.
    const std::string line = std::string(event) + " " + std::to_string(monotonic_ns()) + "\n";
    (void)!write(report_fd, line.data(), line.size());
}

void report_when_looping() {
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer) -> gboolean {
            report_once("looping");
            return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
}

void watch_first_draw(GtkWidget* window) {
    // Connected after the default handler, so the window has drawn itself by then.
    g_signal_connect_after(window, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer) -> gboolean {
                               report_once("drawn");
                               return FALSE;
                           }),
                           nullptr);
}

void watch_page_loaded(WebKitWebView* view) {
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                         if (event == WEBKIT_LOAD_FINISHED) {
                             report_once("loaded");
                         }
                     }),
                     nullptr);
}

}  // namespace kelmo::bench
