#pragma once
// What the screen shows of a window: its pixels read from the X server as they are, over
// whatever other windows (a menu, a dialog) lie on top of them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelmo::process_test {

struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The area's pixels relative to the window, row by row; none when the display cannot be opened
// or the window is gone.
std::optional<std::vector<std::uint32_t>> window_pixels(const std::string& display, const std::string& window_id,
                                                        Area area);

}  // namespace kelmo::process_test
