/*
 * Prepares the process's logging and then assembles the application from handlers, state and
 * compiled-in data. start_logging has to come before build_app, whose failures are reported
 * through the hook it installs. build_app routes the library logs, registers everything on the
 * builder and only then hands over the context with configuration, assets and icons.
 */
#include "app/entry.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <fmt/format.h>

#include <framework/failure.hpp>

#include "app/cmd.hpp"
#include "app/failure_hook.hpp"
#include "app/foreign_logs.hpp"
#include "app/menu.hpp"
#include "app/setup.hpp"
#include "app/states.hpp"
#include "app/system_tray.hpp"
#include "embedded.hpp"
#include "logging/init_logging.hpp"
#include "logging/log.hpp"

namespace kelmo::app::entry {

namespace {

framework::Context compiled_in_context() {
    auto config = framework::parse_config(embedded::config_text());
    if (!config) {
        framework::fail(fmt::format("the framework's configuration file failed to parse: {}", config.error()));
    }
    return {
        .config = std::move(*config),
        .assets = framework::AssetSet(embedded::assets()),
        .window_icon = embedded::window_icon_png(),
        .tray_icon = embedded::tray_icon_png(),
    };
}

// A closed 0, 1 or 2 would otherwise be handed to the next file opened, the log file among them.
void keep_standard_streams() {
    // Goes upwards because open returns the lowest free descriptor. If 0 is open and 1 is closed,
    // open returns 1 itself.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0) {
            const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
            // When null equals fd the gap is already filled, and closing null would open it again.
            if (null >= 0 && null != fd) {
                ::dup2(null, fd);
                ::close(null);
            }
        }
    }
    // A write to a pipe nobody reads then fails with EPIPE instead of killing the process.
    ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

void start_logging() {
    keep_standard_streams();
    // Comes before the hook is set, since failure_hook writes error records to the log.
    logging::init_logging();
    framework::set_failure_hook(failure_hook);
    log::info("kelmo", "{}-v{} 日志机制已启动", KELMO_PACKAGE_NAME, KELMO_VERSION);
}

framework::App build_app() {
    // Set before the builder exists, so that lines the framework writes while building already
    // reach the host's log.
    route_foreign_logs();
    framework::Builder builder;
    builder.setup(setup::setup_hook)
        .manage(states::AppState{})
        .on_menu_event(menu::menu_event_handler)
        .on_window_event(system_tray::on_window_close)
        .invoke_handler(cmd::invoke_handler)
        .tray(system_tray::tray_menu())
        .on_tray_event(system_tray::tray_event_handler);

    auto app = builder.build(compiled_in_context());
    if (!app) {
        framework::fail(fmt::format("程序出错啦!: {}", app.error()));
    }
    return std::move(*app);
}

}  // namespace kelmo::app::entry
