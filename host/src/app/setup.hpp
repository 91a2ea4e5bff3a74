#pragma once
// The set-up hook the framework runs once while it builds the application, and the start-up
// task that hands the splash window over to the main window.

#include <expected>

#include <framework/app_handle.hpp>
#include <framework/application.hpp>
#include <framework/error.hpp>
#include <framework/window.hpp>

namespace kelmo::app::setup {

// Main thread, once, inside the build. Builds the hidden main window and starts the task that
// opens the database and then runs the start-up task; a main window that cannot be built ends
// the build.
std::expected<void, framework::Error> setup_hook(framework::App& app);

void stepup_tray_task();

// On a worker: turns debug off, waits three seconds (holding the worker), initialises,
// then closes the splash window and shows the main window.
void setup_task(framework::AppHandle app, framework::Window splash, framework::Window main);

}  // namespace kelmo::app::setup
