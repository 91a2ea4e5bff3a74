// The feedback window that the window menu has the page open, as the window manager sees it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "harness.hpp"
#include "window_pixels.hpp"

namespace kelmo::process_test {
namespace {

// The ids of the program's shown windows other than the main one: its open menus.
std::vector<std::string> open_menus(const Program& program, const XWindow& main) {
    std::vector<std::string> ids;
    for (const XWindow& window : program.windows(true)) {
        if (window.viewable && window.id != main.id) {
            ids.push_back(window.id);
        }
    }
    return ids;
}

// Sends one key and waits until another menu is open than before: a key typed while the menu
// is still taking the keyboard would reach the page instead.
bool key_to_next_menu(const Sandbox& sandbox, Program& program, const XWindow& main,
                      const std::vector<std::string>& key) {
    const auto before = open_menus(program, main);
    std::vector<std::string> args = {"xdotool"};
    args.insert(args.end(), key.begin(), key.end());
    capture(args, sandbox.env);
    return program.wait_for(
        [&] {
            const auto now = open_menus(program, main);
            return !now.empty() && now != before;
        },
        20s);
}

TEST(FeedbackWindow, TheMenuOpensItAndTheWindowManagerIsToldItMayNotBeMinimised) {
    Sandbox sandbox;
    Program program(sandbox);
    const auto main = wait_for_main(program);
    ASSERT_TRUE(main) << program.describe();
    ASSERT_TRUE(settled_page(program, *main)) << "the page that opens the window never started; " << program.describe();
    // 关于, then past 检查更新 to 反馈意见.
    ASSERT_TRUE(key_to_next_menu(sandbox, program, *main, {"windowfocus", "--sync", main->id, "key", "F10"}))
        << program.describe();
    ASSERT_TRUE(key_to_next_menu(sandbox, program, *main, {"key", "Right"})) << program.describe();
    ASSERT_TRUE(key_to_next_menu(sandbox, program, *main, {"key", "Right"})) << program.describe();
    capture({"xdotool", "key", "--delay", "150", "Down", "Down", "Return"}, sandbox.env);
    std::optional<XWindow> feedback;
    ASSERT_TRUE(program.wait_for(
        [&] { return (feedback = program.viewable_window([](const XWindow& w) { return w.name == "反馈意见"; })).has_value(); },
        20s))
        << program.describe();
    EXPECT_EQ(feedback->width, 800);
    EXPECT_EQ(feedback->height, 600);
    // Flags 1 (functions given), functions all but minimise (1 | 8).
    EXPECT_THAT(x_property(*feedback, "_MOTIF_WM_HINTS"), ::testing::HasSubstr("= 0x1, 0x9,"));
}

}  // namespace
}  // namespace kelmo::process_test
