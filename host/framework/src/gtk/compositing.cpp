/*
 * Decides whether web views should draw without accelerated compositing, from the render nodes in
 * a folder and the WebKit variables in the environment. The overload without arguments applies the
 * test to this machine and keeps the result.
 */
#include "gtk/compositing.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace framework {
namespace {

// Tries a real open rather than a check for existence: a node can be present and yet closed to
// this user.
bool opens(const std::filesystem::path& node) {
    const int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

bool has_render_node(const std::filesystem::path& dri_folder) {
    // A missing or unreadable folder sets the error code and gives an empty range, which counts as
    // no node.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dri_folder, error)) {
        if (entry.path().filename().string().starts_with("renderD") && opens(entry.path())) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool compositing_left_off(const std::filesystem::path& dri_folder, const std::function<bool(const char*)>& is_set) {
    // Being set is enough, whatever the value: WEBKIT_DISABLE_COMPOSITING_MODE=0 also leaves the
    // choice to WebKit.
    for (const char* variable : {"WEBKIT_DISABLE_COMPOSITING_MODE", "WEBKIT_FORCE_COMPOSITING_MODE",
                                 "WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_FORCE_DMABUF_RENDERER",
                                 "WEBKIT_DMABUF_RENDERER_FORCE_SHM", "WEBKIT_WEB_RENDER_DEVICE_FILE"}) {
        if (is_set(variable)) {
            return false;
        }
    }
    return !has_render_node(dri_folder);
}

bool compositing_left_off() {
    // Changes to the environment after the first call have no effect.
    static const bool off =
        compositing_left_off("/dev/dri", [](const char* variable) { return std::getenv(variable) != nullptr; });
    return off;
}

}  // namespace framework
