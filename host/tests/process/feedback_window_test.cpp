// The feedback window that the window menu has the page open, as the window manager sees it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "harness.hpp"

namespace kelmo::process_test {
namespace {

TEST(FeedbackWindow, TheMenuOpensItAndTheWindowManagerIsToldItMayNotBeMinimised) {
    Sandbox sandbox;
    Program program(sandbox);
    const auto main = wait_for_main(program);
    ASSERT_TRUE(main) << program.standard_error();
    // 关于, past 检查更新, to 反馈意见.
    capture({"xdotool", "windowfocus", "--sync", main->id, "key", "--delay", "150", "F10", "Right", "Right", "Down",
             "Down", "Return"},
            sandbox.env);
    std::optional<XWindow> feedback;
    ASSERT_TRUE(wait_until(
        [&] { return (feedback = program.viewable_window([](const XWindow& w) { return w.name == "反馈意见"; })).has_value(); },
        20s))
        << program.standard_error();
    EXPECT_EQ(feedback->width, 800);
    EXPECT_EQ(feedback->height, 600);
    // Flags 1 (functions given), functions all but minimise (1 | 8).
    EXPECT_THAT(x_property(*feedback, "_MOTIF_WM_HINTS"), ::testing::HasSubstr("= 0x1, 0x9,"));
}

}  // namespace
}  // namespace kelmo::process_test
