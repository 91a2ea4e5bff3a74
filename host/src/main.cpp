// The program entry: logging, the failure hook and the start line, then the host is built and
// the main thread handed to the event loop for good.

#include <framework/application.hpp>
#include <framework/failure.hpp>

#include "app/entry.hpp"
#include "app/failure_hook.hpp"
#include "logging/init_logging.hpp"
#include "logging/log.hpp"

namespace {

void program_main() {
    kelmo::logging::init_logging();
    framework::set_failure_hook(kelmo::app::failure_hook);
    kelmo::log::info("kelmo", "{}-v{} 日志机制已启动", KELMO_PACKAGE_NAME, KELMO_VERSION);
    framework::run_guarded([] { kelmo::app::entry::build_app().run([](framework::AppHandle&, framework::RunEvent) {}); });
}

}  // namespace

int main() {
    program_main();
}
