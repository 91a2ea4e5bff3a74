#pragma once
// What the screen shows of a window: its pixels read from the X server as they are, over
// whatever other windows (a menu, a dialog) lie on top of them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "harness.hpp"

namespace kelmo::process_test {

using Pixels = std::vector<std::uint32_t>;

struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The area's pixels relative to the window, row by row; none when the display cannot be opened
// or the window is gone.
std::optional<Pixels> window_pixels(const std::string& display, const std::string& window_id, Area area);

// The main window's page: the window below its menu bar.
std::optional<Pixels> page_pixels(const XWindow& main);

// The page once it shows more than one colour and has stayed the same over a few looks; by
// then the web application has started. None when that did not happen within the start wait
// or the program ended first.
std::optional<Pixels> settled_page(Program& program, const XWindow& main);

}  // namespace kelmo::process_test
