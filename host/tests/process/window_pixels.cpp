/*
 * Copies a window's pixels out of the X server and waits for a page to come to rest. settled_page
 * asks page_pixels over and over, which cuts the menu bar off and leaves the reading to
 * window_pixels, where each call opens and closes its own connection.
 */
#include "window_pixels.hpp"

#include <algorithm>

// Xlib's macros (None, Bool, Status...) stay in this file.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kelmo::process_test {

namespace {

// Xlib's own handler ends the process; a window that has just gone is an answer here.
int ignore_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

std::optional<Pixels> window_pixels(const std::string& display, const std::string& window_id, Area area) {
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) {
        return std::nullopt;
    }
    // The handler holds for the whole process. With it a failed XGetImage returns null, which
    // becomes an empty result.
    XSetErrorHandler(ignore_error);
    XImage* image = XGetImage(x, std::stoul(window_id), area.x, area.y, static_cast<unsigned>(area.width),
                              static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    std::optional<Pixels> pixels;
    if (image != nullptr) {
        pixels.emplace();
        pixels->reserve(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height));
        for (int row = 0; row < area.height; ++row) {
            for (int column = 0; column < area.width; ++column) {
                pixels->push_back(static_cast<std::uint32_t>(XGetPixel(image, column, row)));
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(x);
    return pixels;
}

std::optional<Pixels> page_pixels(const XWindow& main) {
    return window_pixels(display(), main.id, {0, main.height - main_height, main_width, main_height});
}

std::optional<Pixels> settled_page(Program& program, const XWindow& main) {
    std::optional<Pixels> last;
    int same = 0;
    const bool settled = program.wait_for(
        [&] {
            auto now = page_pixels(main);
            // A failed read or any change starts the count again, so 8 means nine equal readings
            // in a row, and last holds a value wherever it is dereferenced.
            same = now && last && *now == *last ? same + 1 : 0;
            last = std::move(now);
            return same >= 8 && std::ranges::any_of(*last, [&](auto pixel) { return pixel != last->front(); });
        },
        start_wait);
    return settled ? last : std::nullopt;
}

}  // namespace kelmo::process_test
