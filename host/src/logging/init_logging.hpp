#pragma once
// Logging start-up: makes sure config/kelmo_log.yaml exists beside the executable (writing the
// template when it is missing, never touching a file that is there) and starts the logger from
// it. No logger exists yet, so progress and failures are plain console lines.

#include <filesystem>
#include <ostream>

namespace kelmo::logging {

// Once per process, first thing on the main thread. Never fails outward: without a logger the
// program runs on and log calls write nothing.
void init_logging();

// The same for an executable in `exe_folder`, with its console lines on `out` and `err`.
void init_logging_in(const std::filesystem::path& exe_folder, std::ostream& out, std::ostream& err);

}  // namespace kelmo::logging
