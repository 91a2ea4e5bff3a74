// "Clear Config" ends the process at once: what the main loop still had queued when the folder
// went (a page's settings command, say) never runs to write the settings file again.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <glib.h>
#include <gtest/gtest.h>

#include <framework/application.hpp>

#include "app/questions.hpp"
#include "app/states.hpp"
#include "conf/settings_file.hpp"
#include "embedded.hpp"

namespace kelmo::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs body in a process of its own, which it is to end; the exit status, or -1.
int exit_status_of(const std::function<void()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(3);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ClearConfig, EndsAtOnceWithoutRunningWhatWasQueued) {
    const fs::path root = fs::temp_directory_path() / ("kelmo-clear-" + std::to_string(getpid()));
    fs::remove_all(root);
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    (void)conf::read_app_conf();
    const fs::path settings_dir = conf::app_conf_path().parent_path();
    ASSERT_TRUE(fs::exists(conf::app_conf_path()));

    // Forked before anything of GTK runs in this process, so the child starts it afresh.
    const int status = exit_status_of([&] {
        auto config = framework::parse_config(embedded::config_text());
        config->windows.clear();
        config->tray.reset();
        framework::Builder builder;
        builder.manage(states::AppState{});
        auto app = builder.build({std::move(*config), {}, {}, {}, {}});
        if (!app) {
            _exit(4);
        }
        // A page's command, queued on the main loop before the user's yes reached the question.
        g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer) {
            (void)conf::read_app_conf();
            return gboolean(G_SOURCE_REMOVE);
        }, nullptr, nullptr);
        std::thread([handle = app->handle(), settings_dir] {
            questions::clear_conf_thread(true, settings_dir, handle);
        }).detach();
        const auto deadline = Clock::now() + 30s;
        while (fs::exists(settings_dir) && Clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        // The loop runs what was queued, unless the process has already ended.
        while (Clock::now() < deadline) {
            g_main_context_iteration(nullptr, FALSE);
            std::this_thread::sleep_for(1ms);
        }
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(fs::exists(settings_dir));
    fs::remove_all(root);
}

}  // namespace
}  // namespace kelmo::app
