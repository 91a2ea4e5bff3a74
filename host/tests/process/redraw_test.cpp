// The page is drawn again where the window menu's drop-down lay over it, on an X display without
// a compositing manager.

#include <gtest/gtest.h>

#include "harness.hpp"
#include "window_pixels.hpp"

namespace kelmo::process_test {
namespace {

// Waits until the page shows exactly `shown` (or, with `equal` false, something else); false
// when the wait ran out or the program ended.
bool wait_for_page(Program& program, const XWindow& main, const Pixels& shown, bool equal) {
    return program.wait_for([&] { return (page_pixels(main) == shown) == equal; }, 20s);
}

TEST(Redraw, TheMenusDropDownLeavesNothingBehindOnThePage) {
    Sandbox sandbox;
    Program program(sandbox);
    const auto main = wait_for_main(program);
    ASSERT_TRUE(main) << program.describe();
    const auto before = settled_page(program, *main);
    ASSERT_TRUE(before) << program.describe();

    // The first menu opens over the page's corner; the key goes to the window with no window
    // manager to focus it.
    capture({"xdotool", "windowfocus", "--sync", main->id, "key", "F10"}, sandbox.env);
    ASSERT_TRUE(wait_for_page(program, *main, *before, false)) << "the menu never came over the page; " << program.describe();
    capture({"xdotool", "key", "Escape"}, sandbox.env);
    EXPECT_TRUE(wait_for_page(program, *main, *before, true)) << "the page was not drawn again where the menu was; " << program.describe();
}

}  // namespace
}  // namespace kelmo::process_test
