#pragma once
// How a measured program tells the driver when something happened: a line "event nanoseconds"
// (CLOCK_MONOTONIC) on descriptor 3, when the driver gave it one.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>

namespace kelmo::bench {

inline constexpr int report_fd = 3;

std::int64_t monotonic_ns();

// The line for event, the first time only for each watch.
void report_once(const char* event);

// "looping" once the main loop runs.
void report_when_looping();

// "drawn" after the window's first draw.
void watch_first_draw(GtkWidget* window);

// "loaded" once the view's page has finished loading.
void watch_page_loaded(WebKitWebView* view);

}  // namespace kelmo::bench
