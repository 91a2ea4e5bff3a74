/*
 * Checks that a failure is reported twice, on standard error and in the log, as a message followed
 * by its source location. The location line is indented by one blank on standard error only.
 */
#include "app/failure_hook.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "conf/log_capture.hpp"

namespace kelmo::app {
namespace {

using ::testing::ElementsAre;

TEST(FailureHook, WritesTwoLinesToStandardErrorAndTwoErrorRecords) {
    conf::testing::LogCapture log;
    // Taken once and passed to both calls, so line and column match the expected text.
    const auto where = std::source_location::current();
    const std::string location = fmt::format("错误位置: {}:{}:{}", where.file_name(), where.line(), where.column());

    ::testing::internal::CaptureStderr();
    failure_hook(std::string_view("程序出错啦!: no window"), where);
    failure_hook(std::nullopt, where);
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(err, "程序出错啦!: no window\n " + location + "\n未知错误\n " + location + "\n");
    EXPECT_THAT(log.messages(),
                ElementsAre("程序出错啦!: no window", location, "未知错误", location));
    for (const conf::testing::Line& line : log.lines()) {
        EXPECT_EQ(line.target, "kelmo");
    }
}

// Only a missing text becomes 未知错误; an empty one is kept.
TEST(FailureHook, EmptyTextIsStillTheFailuresOwnText) {
    EXPECT_EQ(failure_report(std::string_view(""), std::source_location::current()).message, "");
}

}  // namespace
}  // namespace kelmo::app
