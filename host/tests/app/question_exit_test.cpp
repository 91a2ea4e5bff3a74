// A yes to "Clear Config" or to the quit question ends the process at once: what the main loop
// still had queued (a page's settings command, say) never runs.

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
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

// In a process of its own, with an application built from the embedded configuration but
// without its windows: queues a page's settings read on the main loop, then answers yes on
// another thread. The exit status, or -1.
int answer_yes_with_a_read_queued(const std::function<void(const framework::AppHandle&)>& yes,
                                  const std::function<bool()>& answered) {
    // Forked before anything of GTK runs in this process, so the child starts it afresh.
    return exit_status_of([&] {
        auto config = framework::parse_config(embedded::config_text());
        config->windows.clear();
        config->tray.reset();
        framework::Builder builder;
        builder.manage(states::AppState{});
        auto app = builder.build({std::move(*config), {}, {}, {}});
        if (!app) {
            _exit(4);
        }
        // A page's command, queued on the main loop before the user's yes reached the question.
        g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer) {
            (void)conf::read_app_conf();
            return gboolean(G_SOURCE_REMOVE);
        }, nullptr, nullptr);
        std::thread([handle = app->handle(), &yes] { yes(handle); }).detach();
        const auto deadline = Clock::now() + 30s;
        while (!answered() && Clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        // The loop runs what was queued, unless the process has already ended.
        while (Clock::now() < deadline) {
            g_main_context_iteration(nullptr, FALSE);
            std::this_thread::sleep_for(1ms);
        }
    });
}

class QuestionExit : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(root);
        setenv("HOME", (root / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(root); }

    const fs::path root = fs::temp_directory_path() / ("kelmo-question-exit-" + std::to_string(getpid()));
};

// "Clear Config": the queued read never runs to write the settings file again.
TEST_F(QuestionExit, ClearConfigEndsAtOnceWithoutRunningWhatWasQueued) {
    (void)conf::read_app_conf();
    const fs::path settings_dir = conf::app_conf_path().parent_path();
    ASSERT_TRUE(fs::exists(conf::app_conf_path()));

    const int status = answer_yes_with_a_read_queued(
        [&](const framework::AppHandle& app) { questions::clear_conf_thread(true, settings_dir, app); },
        [&] { return !fs::exists(settings_dir); });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(fs::exists(settings_dir));
}

// The quit question: nothing is shut down first and nothing queued runs; a read that ran would
// have created the settings file.
TEST_F(QuestionExit, QuitEndsAtOnceWithoutRunningWhatWasQueued) {
    const fs::path settings_file = conf::app_conf_path();
    ASSERT_FALSE(fs::exists(settings_file));

    std::atomic<bool> asked{false};
    const int status = answer_yes_with_a_read_queued(
        [&](const framework::AppHandle&) {
            asked = true;
            questions::confirm_exit_thread(true);
        },
        [&] { return asked.load(); });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(fs::exists(settings_file));
}

}  // namespace
}  // namespace kelmo::app
