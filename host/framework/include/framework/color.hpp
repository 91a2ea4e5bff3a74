#pragma once
// A colour as 8-bit red, green, blue and opacity.

#include <cstdint>

namespace framework {

struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;

    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace framework
