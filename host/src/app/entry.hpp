#pragma once
// How the host is assembled: its registrations with the framework, in their fixed order, and
// the build from what is compiled into the program.

#include <framework/application.hpp>

namespace kelmo::app::entry {

// First thing on the main thread: logging, the failure hook, the start line. Failures before
// the hook is in place are reported without it. A standard stream that is closed or whose reader
// went away never ends the program nor sends its lines into the program's own files.
void start_logging();

// Main thread, after logging and the failure hook are in place. The built application; a
// build that fails stops the program through the failure hook.
framework::App build_app();

}  // namespace kelmo::app::entry
