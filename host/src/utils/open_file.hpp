#pragma once
// Opening a downloaded file: in a given program, or shown selected in the file manager.

#include <string_view>

namespace kelmo::utils {

// Shows the file selected in the desktop's file manager and returns once that has been
// started, without waiting for it. A failure to start it is logged.
void open_file(std::string_view path);

}  // namespace kelmo::utils
