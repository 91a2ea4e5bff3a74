// The failure hook, the task runtime and log routing: the parts that run without a window.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <glib.h>

#include <framework/failure.hpp>
#include <framework/log_sink.hpp>
#include <framework/tasks.hpp>

#include "main_thread.hpp"

namespace framework {
namespace {

struct Report {
    std::optional<std::string> message;
    std::string file;
    unsigned line = 0;
};

// Collects what reaches the failure hook.
class Reports {
public:
    Reports() {
        set_failure_hook([this](std::optional<std::string_view> m, const std::source_location& where) {
            std::lock_guard lock(mutex_);
            list_.push_back({m ? std::optional<std::string>(*m) : std::nullopt, where.file_name(), where.line()});
            changed_.notify_all();
        });
    }
    ~Reports() { set_failure_hook(nullptr); }

    std::vector<Report> wait_for(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return list_.size() >= count; });
        return list_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Report> list_;
};

TEST(FailureHook, FailuresOffTheMainThreadAreReportedOnceAndEndOnlyTheirTask) {
    Reports reports;
    unsigned fail_line = 0;
    spawn([&] {
        fail_line = __LINE__ + 1;
        fail("composed " + std::to_string(7));
    });
    spawn([] { throw std::runtime_error("plain exception"); });
    spawn([] { throw 42; });
    auto seen = reports.wait_for(3);
    ASSERT_EQ(seen.size(), 3u);
    auto find = [&](std::optional<std::string> m) {
        return std::ranges::count_if(seen, [&](const Report& r) { return r.message == m; });
    };
    EXPECT_EQ(find("composed 7"), 1);
    EXPECT_EQ(find("plain exception"), 1);
    EXPECT_EQ(find(std::nullopt), 1);
    auto composed = std::ranges::find(seen, std::optional<std::string>("composed 7"), &Report::message);
    EXPECT_TRUE(composed->file.ends_with("runtime_test.cpp"));
    EXPECT_EQ(composed->line, fail_line);

    // The process and the pool go on.
    std::promise<int> after;
    spawn([&] { after.set_value(1); });
    EXPECT_EQ(after.get_future().get(), 1);
}

TEST(FailureHook, FailureOnTheMainThreadEndsTheProcessWith101) {
    EXPECT_EXIT(
        {
            set_failure_hook([](std::optional<std::string_view> m, const std::source_location& where) {
                std::fprintf(stderr, "hook: %s at %s:%u\n", m ? std::string(*m).c_str() : "(none)",
                             where.file_name(), static_cast<unsigned>(where.line()));
            });
            run_guarded([] { fail("main thread failure"); });
            std::exit(0);
        },
        ::testing::ExitedWithCode(101), "hook: main thread failure at .*runtime_test.cpp:[0-9]+");
}

TEST(FailureHook, GuardedWorkWithoutFailureReportsNothing) {
    Reports reports;
    bool ran = false;
    run_guarded([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(reports.wait_for(0).empty());
}

TEST(Tasks, ABlockedTaskHoldsOnlyItsOwnWorker) {
    ASSERT_GE(worker_count(), 4u);
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<int> blocked{0};
    // Every worker but one is held by a blocking wait; the last still runs new tasks.
    for (unsigned i = 0; i + 1 < worker_count(); ++i) {
        spawn([&, released] {
            ++blocked;
            released.wait();
        });
    }
    std::promise<std::string> name;
    spawn([&] {
        char buf[16] = {};
        pthread_getname_np(pthread_self(), buf, sizeof buf);
        name.set_value(buf);
    });
    auto got = name.get_future();
    ASSERT_EQ(got.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(got.get().starts_with("fw-worker-"));

    // A network wait runs outside the pool, so it needs no free worker.
    std::promise<void> io_done;
    spawn([&, released] { released.wait(); });  // the last worker is held too
    spawn_io([&] { io_done.set_value(); });
    EXPECT_EQ(io_done.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    release.set_value();
}

// A thread waiting for the main loop hears that its request will not run once the loop stops,
// also when the request was queued before and the loop never came to it.
TEST(MainThread, AWaitForTheLoopEndsWhenTheLoopStops) {
    EXPECT_EXIT(
        {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            std::promise<bool> ran;
            std::thread worker([&] { ran.set_value(run_on_main_and_wait([] {})); });
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!g_main_context_pending(nullptr) && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::yield();
            }
            const bool queued = g_main_context_pending(nullptr);
            platform::stop_accepting_posts();
            const bool answered = ran.get_future().get();
            worker.join();
            // And a request made afterwards is refused at once.
            const bool later = std::async(std::launch::async, [] { return run_on_main_and_wait([] {}); }).get();
            std::exit(queued && !answered && !later ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(LogSink, GlibMessagesAndFrameworkLinesReachTheHandlerWithTheirTarget) {
    std::mutex mutex;
    std::vector<std::tuple<LogLevel, std::string, std::string>> lines;
    set_log_handler([&](LogLevel level, std::string_view target, std::string_view message) {
        std::lock_guard lock(mutex);
        lines.emplace_back(level, target, message);
    });
    g_log_structured("Gtk", G_LOG_LEVEL_WARNING, "MESSAGE", "a gtk warning");
    g_log_structured("WebKit", G_LOG_LEVEL_CRITICAL, "MESSAGE", "a webkit critical");
    g_log("Gdk", G_LOG_LEVEL_MESSAGE, "an old-style %s", "message");
    g_log_structured("GLib-GIO", G_LOG_LEVEL_DEBUG, "MESSAGE", "a debug line");
    g_log("Gtk", G_LOG_LEVEL_DEBUG, "an old-style %s", "debug line");
    log(LogLevel::info, "own line {}", 1);
    set_log_handler(nullptr);
    g_log_structured("Gtk", G_LOG_LEVEL_MESSAGE, "MESSAGE", "after the handler went away");

    using Line = std::tuple<LogLevel, std::string, std::string>;
    EXPECT_EQ(lines, (std::vector<Line>{{LogLevel::warn, "Gtk", "a gtk warning"},
                                        {LogLevel::error, "WebKit", "a webkit critical"},
                                        {LogLevel::info, "Gdk", "an old-style message"},
                                        {LogLevel::debug, "GLib-GIO", "a debug line"},
                                        {LogLevel::debug, "Gtk", "an old-style debug line"},
                                        {LogLevel::info, "framework", "own line 1"}}));
}

}  // namespace
}  // namespace framework
