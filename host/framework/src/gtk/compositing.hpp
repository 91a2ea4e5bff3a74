#pragma once
// Whether web views draw with accelerated compositing. Where no GPU render node can be opened,
// WebKit's DMA-BUF renderer hands its frames over in shared memory and does not draw them again
// where a menu or a dialog uncovers the page (X without a compositing manager): the uncovered
// part stays grey until the page changes. Drawing without compositing repaints it.

#include <filesystem>
#include <functional>

namespace framework {

// True when no render node (renderD*) in dri_folder can be opened and the user has set none of
// WebKit's own variables that choose how it draws; is_set tells whether a variable is set.
bool compositing_left_off(const std::filesystem::path& dri_folder, const std::function<bool(const char*)>& is_set);

// The same for this machine and this process's environment, decided once.
bool compositing_left_off();

}  // namespace framework
