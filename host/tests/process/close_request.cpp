/*
 * Opens a connection of its own to the named display, sends one window a WM_PROTOCOLS client
 * message carrying WM_DELETE_WINDOW, and closes the connection again.
 */
#include "close_request.hpp"

// Xlib's macros (None, Bool, Status...) stay in this file.
#include <X11/Xlib.h>

namespace kelmo::process_test {

bool send_close_request(const std::string& display, const std::string& window_id) {
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) {
        return false;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window_id);
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, event.xclient.window, False, NoEventMask, &event);
    // XCloseDisplay flushes Xlib's output buffer, so the queued event goes out without a separate
    // XFlush.
    XCloseDisplay(x);
    return true;
}

}  // namespace kelmo::process_test
