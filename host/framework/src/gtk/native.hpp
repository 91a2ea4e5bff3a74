#pragma once
// The GTK and WebKit objects behind a window handle. Main thread only; null once the window
// has been destroyed.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <framework/window.hpp>

namespace framework::gtk {

GtkWindow* native_window(const Window& window);
WebKitWebView* native_web_view(const Window& window);

}  // namespace framework::gtk
