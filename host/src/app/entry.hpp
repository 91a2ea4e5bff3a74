#pragma once
// How the host is assembled: its registrations with the framework, in their fixed order, and
// the build from what is compiled into the program.

#include <framework/application.hpp>

namespace kelmo::app::entry {

// Main thread, after logging and the failure hook are in place. The built application; a
// build that fails stops the program through the failure hook.
framework::App build_app();

}  // namespace kelmo::app::entry
