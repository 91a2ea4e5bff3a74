#pragma once
// What the system sends when the user closes a window (Alt+F4, the taskbar's close): the
// window manager's WM_DELETE_WINDOW message, sent here directly since the test display runs none.

#include <string>

namespace kelmo::process_test {

// False when the display cannot be opened.
bool send_close_request(const std::string& display, const std::string& window_id);

}  // namespace kelmo::process_test
