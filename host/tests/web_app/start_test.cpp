// The web application as the program serves it: the real framework, the embedded configuration
// and asset set, a WebKit view under the test display. Each run is a child process, since an
// application's loop ends its process.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include <framework/application.hpp>
#include <framework/config.hpp>

#include "child_process.hpp"
#include "embedded.hpp"

namespace {

namespace fs = std::filesystem;

enum Outcome { started = 0, wrong_call = 2, no_application = 3 };

const nlohmann::ordered_json settings = {
    {"auto_update", "silent"}, {"isinit", true},       {"debug", false},
    {"cad_program", ""},       {"main_close", "minimizable"}, {"main_width", 1440.0},
    {"main_height", 900.0},    {"min_width", 1440.0},  {"min_height", 900.0},
};

// Builds the application with the shipped configuration and assets, opens the main window on
// the entry page and ends the process with the outcome of the page's first command.
[[noreturn]] void run_application(const fs::path& home) {
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    auto config = framework::parse_config(kelmo::embedded::config_text());
    if (!config) std::_Exit(no_application);

    auto app = framework::Builder()
                   .setup([](framework::App& app) -> std::expected<void, framework::Error> {
                       auto main = app.window_builder("main", "./index.html").visible(true).build();
                       if (!main) return std::unexpected(main.error());
                       return {};
                   })
                   .invoke_handler([](framework::Invoke call) {
                       const bool expected = call.command == "read_app_conf" &&
                                             call.args == nlohmann::ordered_json::object() &&
                                             call.window.label() == "main";
                       call.responder.resolve(settings);
                       call.app.exit(expected ? started : wrong_call);
                   })
                   .build({.config = *config,
                           .assets = framework::AssetSet(kelmo::embedded::assets()),
                           .window_icon = kelmo::embedded::window_icon_png(),
                           .tray_icon = kelmo::embedded::tray_icon_png()});
    if (!app) std::_Exit(no_application);
    app->run([](framework::AppHandle&, framework::RunEvent) {});
}

// The child's exit status, or -1 when it had to be stopped. It runs in a process group of its
// own, which is ended whole: its web view's helpers outlive it.
int run_child(const std::function<void()>& body, std::chrono::seconds limit) {
    framework::testing::adopt_orphans();
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        body();
        std::_Exit(127);
    }
    setpgid(child, child);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::optional<int> status;
    while (!(status = framework::testing::exit_status(child)) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    framework::testing::end_group(child);
    return status.value_or(-1);
}

TEST(WebApp, EntryPageStartsAndAsksTheHostForItsSettings) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    const fs::path home = fs::temp_directory_path() / ("kelmo_web_app_" + std::to_string(getpid()));
    fs::create_directories(home);
    const int outcome = run_child([&] { run_application(home); }, std::chrono::seconds(60));
    framework::testing::remove_tree(home);
    EXPECT_EQ(outcome, started) << "2: another first command, 3: no application, -1: no command in time";
}

}  // namespace
