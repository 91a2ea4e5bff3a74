/*
 * Prepares the windows on the main thread and leaves the slow work to a worker. setup_hook reads
 * the settings, builds the hidden main window, finds the splash window and hands both to
 * open_database_then_start. That task stores the database connection, when one was opened, before
 * setup_task updates the settings, initialises and swaps the windows. A main window that fails to
 * build is returned as an error, whereas a missing splash window or data folder goes to
 * framework::fail.
 */
#include "app/setup.hpp"

#include <chrono>
#include <thread>

#include <fmt/format.h>

#include <framework/failure.hpp>
#include <framework/tasks.hpp>

#include "app/database.hpp"
#include "app/initializer.hpp"
#include "app/menu.hpp"
#include "app/states.hpp"
#include "conf/app_conf.hpp"
#include "conf/settings_file.hpp"
#include "logging/log.hpp"

namespace kelmo::app::setup {

namespace {

constexpr std::string_view target = "kelmo::app::setup";

// A URL that cannot be read appears as its error in angle brackets, so the log line is still
// written.
std::string address_of(const framework::Window& window) {
    auto url = window.url();
    return url ? *url : fmt::format("<{}>", url.error());
}

std::expected<framework::Window, framework::Error> build_main_window(framework::App& app, const conf::AppConf& conf,
                                                                     framework::Menu menu) {
    return app.window_builder("main", "./index.html")
        .menu(std::move(menu))
        .center()
        .title("衡锦匣")
        .decorations(false)
        .inner_size(1920.0, 1080.0)
        .min_inner_size(conf.min_width, conf.min_height)
        .visible(false)
        .build();
}

// Looked up on the main thread, where a platform without the folder stops the program.
std::filesystem::path data_dir_of(const framework::AppHandle& app) {
    auto dir = app.app_config_dir();
    if (!dir) {
        framework::fail("The app data directory should exist.");
    }
    return *dir;
}

// The database is opened on the start-up task's worker, ahead of the task's own first line.
void open_database_then_start(const framework::AppHandle& app, const std::filesystem::path& data_dir,
                              const framework::Window& splash, const framework::Window& main) {
    // The handles and the path are captured by value, because the hook may return while the worker
    // still uses them.
    framework::spawn([app, data_dir, splash, main] {
        if (auto db = database::initialize_database([&data_dir] { return data_dir; })) {
            states::store_connection(app.state<states::AppState>(), std::move(*db));
        }
        // Start-up goes on whether or not the database opened; after a failure the state is left
        // as it was.
        setup_task(app, splash, main);
    });
}

}  // namespace

std::expected<void, framework::Error> setup_hook(framework::App& app) {
    log::info(target, "stepup");
    // Read before the worker starts, as setup_task writes the same settings back.
    const conf::AppConf conf = conf::read_app_conf();
    framework::spawn(stepup_tray_task);

    auto main = build_main_window(app, conf, menu::window_menu());
    if (!main) {
        return std::unexpected(main.error());
    }
    std::optional<framework::Window> splash = app.get_window("splashscreen");
    if (!splash) {
        framework::fail("the splash window \"splashscreen\" should exist");
    }
    // The level is tested first so that the URLs are not fetched for lines that would be dropped.
    if (log::enabled(log::Level::debug, target)) {
        log::debug(target, "splashscreen window url: {}", address_of(*splash));
        log::debug(target, "main window url: {}", address_of(*main));
    }

    open_database_then_start(app.handle(), data_dir_of(app.handle()), *splash, *main);
    return {};
}

void stepup_tray_task() {
    log::info(target, "stepup_tray");
}

// The handle keeps the application alive while the task runs.
void setup_task([[maybe_unused]] framework::AppHandle app, framework::Window splash, framework::Window main) {
    log::debug(target, "Initializing...");
    conf::AppConf conf = conf::read_app_conf();
    conf.debug = false;
    conf::write_app_conf(conf);

    std::this_thread::sleep_for(std::chrono::seconds(3));
    initializer::init();
    log::debug(target, "Done initializing.");

    // Closing comes first, so a failure here stops the program before the main window is shown.
    if (auto closed = splash.close(); !closed) {
        framework::fail(fmt::format("the splash window should close: {}", closed.error()));
    }
    if (auto shown = main.show(); !shown) {
        framework::fail(fmt::format("the main window should show: {}", shown.error()));
    }
}

}  // namespace kelmo::app::setup
