/*
 * Gives the two PNG images as spans over external arrays. The arrays are declared without a
 * length, so a separate size symbol supplies it; nothing is copied.
 */
#include <cstdint>

#include "embedded.hpp"

extern "C" {
extern const unsigned char kelmo_window_icon_png[];
extern const std::uint64_t kelmo_window_icon_png_size;
extern const unsigned char kelmo_tray_icon_png[];
extern const std::uint64_t kelmo_tray_icon_png_size;
}

namespace kelmo::embedded {

std::span<const unsigned char> window_icon_png() {
    return {kelmo_window_icon_png, kelmo_window_icon_png_size};
}

std::span<const unsigned char> tray_icon_png() {
    return {kelmo_tray_icon_png, kelmo_tray_icon_png_size};
}

}  // namespace kelmo::embedded
