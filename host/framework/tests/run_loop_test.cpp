// The loop's way out: each case runs in a child process, since ending the process is the point.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "app_fixture.hpp"

#include <framework/tasks.hpp>

namespace framework::testing {
namespace {

class RunLoop : public AppFixture {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        AppFixture::SetUp();
    }

    // The events as one line, written at once as the loop ends: the web view's helpers write
    // their warnings to the same standard error meanwhile.
    static void report_run_events(AppHandle&, RunEvent event) {
        static std::string heard = "run events:";
        heard += std::visit([](auto e) {
            using E = decltype(e);
            return std::is_same_v<E, Ready> ? " ready" : std::is_same_v<E, ExitRequested> ? " exit requested" : " exit";
        }, event);
        if (std::holds_alternative<Exit>(event)) {
            heard += "\n";
            (void)!::write(STDERR_FILENO, heard.data(), heard.size());
        }
    }
};

TEST_F(RunLoop, LastWindowClosedEndsTheProcessWithZero) {
    EXPECT_EXIT(
        {
            Builder builder;
            auto app = build(builder);
            auto window = *app.window_builder("main", "./index.html").build();
            spawn([window] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                (void)window.close();
            });
            app.run(report_run_events);
        },
        ::testing::ExitedWithCode(0), "run events: ready exit requested exit\n");
}

TEST_F(RunLoop, ExitFromAWorkerEndsTheProcessWithItsStatus) {
    EXPECT_EXIT(
        {
            Builder builder;
            auto app = build(builder);
            auto window = *app.window_builder("main", "./index.html").build();
            spawn([handle = app.handle()] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                handle.exit(7);
            });
            app.run(report_run_events);
        },
        ::testing::ExitedWithCode(7), "run events: ready exit\n");
}

TEST_F(RunLoop, RestartStartsTheSameProgramWithTheSameArgumentsThenEndsWithZero) {
    // The statement runs in a child process with a home of its own, so the marker is named
    // after this process.
    auto marker_of = [](pid_t test_process) {
        return std::filesystem::temp_directory_path() / fmt::format("fw-restarted-{}", test_process);
    };
    auto marker = marker_of(::getpid());
    EXPECT_EXIT(
        {
            Builder builder;
            auto app = build(builder);
            setenv("FW_RESTARTED_MARKER", marker_of(::getppid()).c_str(), 1);
            app.handle().restart();
        },
        ::testing::ExitedWithCode(0), "");
    ASSERT_TRUE(pump_until([&] { return std::filesystem::exists(marker); }, std::chrono::seconds(60)));
    std::ifstream in(marker);
    std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(marker);
    EXPECT_NE(args.find("framework_tests\n"), std::string::npos) << args;
    EXPECT_NE(args.find("--gtest_filter=RunLoop.RestartStartsTheSameProgramWithTheSameArgumentsThenEndsWithZero"),
              std::string::npos) << args;
    EXPECT_NE(args.find("--gtest_internal_run_death_test="), std::string::npos) << args;
}

}  // namespace
}  // namespace framework::testing
