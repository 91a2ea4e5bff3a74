#pragma once
// What is compiled into the program: the application configuration's JSON text, the web
// application's asset set and the images of the windows and the tray.

#include <span>

#include <framework/assets.hpp>

#include "embedded/config_text.hpp"

namespace kelmo::embedded {

// Every file of the web application, keyed by "/" and its path, sorted by key; each value is one
// Brotli stream. The entries point into the program's read-only data.
std::span<const framework::AssetEntry> assets();

// 32 x 32 RGBA PNG: the icon of every window.
std::span<const unsigned char> window_icon_png();

// 512 x 512 RGBA PNG: the tray image.
std::span<const unsigned char> tray_icon_png();

}  // namespace kelmo::embedded
