#pragma once
// Opening a downloaded file: in a given program, or shown selected in the file manager.

#include <expected>
#include <string>
#include <string_view>

#include <framework/error.hpp>

namespace kelmo::utils {

// Shows the file selected in the desktop's file manager and returns once that has been
// started, without waiting for it. A failure to start it is logged.
void open_file(std::string_view path);

// Starts the program at the path program (relative to the working folder, never looked up on
// PATH) with exactly one argument, on the host's own standard streams, without a shell, and
// waits until it exits. The exit status is not examined.
std::expected<void, framework::Error> run_and_wait(const std::string& program, const std::string& argument);

}  // namespace kelmo::utils
