// The program entry: logging, the failure hook and the start line, then the host is built and
// the main thread handed to the event loop for good.

#include <framework/application.hpp>
#include <framework/failure.hpp>

#include "app/entry.hpp"

namespace {

// Does not return while the program runs: the process ends inside the event loop, or with
// status 101 through the failure hook.
void program_main() {
    kelmo::app::entry::start_logging();
    framework::run_guarded([] { kelmo::app::entry::build_app().run([](framework::AppHandle&, framework::RunEvent) {}); });
}

}  // namespace

int main() {
    program_main();
}
