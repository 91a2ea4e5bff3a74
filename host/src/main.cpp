// The program entry: logging, the failure hook and the start line, then the host is built and
// the main thread handed to the event loop for good.

#include <framework/application.hpp>
#include <framework/failure.hpp>

#include "app/entry.hpp"

int main() {
    kelmo::app::entry::start_logging();
    framework::run_guarded([] { kelmo::app::entry::build_app().run([](framework::AppHandle&, framework::RunEvent) {}); });
}
