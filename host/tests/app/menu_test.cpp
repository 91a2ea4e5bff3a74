/*
 * Checks the window menu, the tray menu and the text of the "Clear Config" question. The window
 * menu depends on the stored settings, so its tests first write a settings file below a temporary
 * configuration folder and then build the menu from it. Nested menus are flattened to a list of
 * short lines, which lets one comparison cover order, separators and marks.
 */
#include "app/menu.hpp"
#include "app/system_tray.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kelmo::app::menu {
namespace {

namespace fs = std::filesystem;

// Flattens the menu to one line per entry: "id" or "id*" for a marked item, "-" for a
// separator, "[title" ... "]" around a submenu.
void flatten(const std::vector<framework::MenuEntry>& entries, std::vector<std::string>& out) {
    for (const auto& entry : entries) {
        if (const auto* item = std::get_if<framework::MenuItem>(&entry)) {
            // An item that cannot be checked and one that is merely unchecked look the same here;
            // the check mark test reads the field itself for that reason.
            out.push_back(item->id + (item->checked.value_or(false) ? "*" : ""));
        } else if (const auto* sub = std::get_if<framework::Submenu>(&entry)) {
            out.push_back("[" + sub->title);
            flatten(sub->entries, out);
            out.push_back("]");
        } else {
            out.push_back("-");
        }
    }
}

std::vector<std::string> flattened(const framework::Menu& menu) {
    std::vector<std::string> out;
    for (const auto& sub : menu.submenus) {
        out.push_back("[" + sub.title);
        flatten(sub.entries, out);
        out.push_back("]");
    }
    return out;
}

// Points the configuration folder at a temporary one, so window_menu() reads the mode stored by
// the test and not the user's settings.
class WindowMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("kelmo-menu-" + std::to_string(getpid()));
        setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Writes a complete settings file in which only the update mode varies. Opening the stream
    // empties an existing file, so a test can call this repeatedly.
    void store_mode(const std::string& mode) {
        const fs::path file = root_ / "com.draventhal.kelmo" / "kelmo.conf.json";
        fs::create_directories(file.parent_path());
        std::ofstream(file) << nlohmann::ordered_json{{"auto_update", mode}, {"isinit", true}, {"debug", false},
                                              {"cad_program", ""}, {"main_close", "minimizable"},
                                              {"main_width", 1440.0}, {"main_height", 900.0},
                                              {"min_width", 1440.0}, {"min_height", 900.0}}
                                   .dump();
    }

    fs::path root_;
};

TEST_F(WindowMenuTest, HoldsTheThreeSubmenusInOrder) {
    store_mode("silent");
    const std::vector<std::string> expected = {
        "[文件", "restart", "-", "quit", "]",
        "[设置", "control_center", "-", "-", "[Auto Update", "update_prompt", "update_silent*", "]", "-",
        "sync_prompts", "-", "go_conf", "clear_conf", "-", "vovavez_sponsors", "-", "sponsor", "]",
        "[关于", "check_update", "feedback", "about", "dev_tools", "]",
    };
    const framework::Menu menu = window_menu();
    EXPECT_EQ(flattened(menu), expected);
    // Submenu 1 is 设置, and its entry 0 is control_center. Below, entry 2 of submenu 2 is about.
    const auto& control = std::get<framework::MenuItem>(menu.submenus[1].entries[0]);
    EXPECT_EQ(control.accelerator, "CmdOrCtrl+Shift+P");
    EXPECT_EQ(std::get<framework::MenuItem>(menu.submenus[2].entries[2]).title, "关于...");
}

TEST_F(WindowMenuTest, CheckMarksFollowTheStoredModeInLowerCase) {
    // Each pair holds the expected marks for prompt and silent. The mode is compared without
    // regard to case but as a whole word, so "silently" marks neither item, and nor does an empty
    // mode.
    const std::pair<const char*, std::pair<bool, bool>> cases[] = {
        {"prompt", {true, false}}, {"PROMPT", {true, false}}, {"Silent", {false, true}},
        {"silently", {false, false}}, {"", {false, false}},
    };
    for (const auto& [mode, marks] : cases) {
        SCOPED_TRACE(mode);
        store_mode(mode);
        const auto menu = window_menu();  // kept: a reference into the temporary would dangle
        // Separators count as entries: control_center is 0, the two separators are 1 and 2, and
        // the Auto Update submenu is 3.
        const auto& update = std::get<framework::Submenu>(menu.submenus[1].entries[3]);
        // checked is optional, and an empty optional does not equal false. An unmarked item must
        // therefore still carry a value, which is what makes it a check item.
        EXPECT_EQ(std::get<framework::MenuItem>(update.entries[0]).checked, marks.first);
        EXPECT_EQ(std::get<framework::MenuItem>(update.entries[1]).checked, marks.second);
    }
}

TEST(ClearConfText, ShowsThePathThenTheTwoParagraphs) {
    const std::string tail =
        "\n\n    Are you sure you want to clear all VovaVEZ configurations? Performing this operation data can "
        "not be restored, please back up in advance.\n\n    Note: The application will exit automatically "
        "after the configuration cleanup!";
    // Each path comes with the form it must be shown in. The bytes ed a0 80 give three replacement
    // characters, not one: after ed, UTF-8 allows only 80 to 9f, so a0 does not continue the
    // sequence and each byte is bad by itself. In f0 9f 98 y the broken start gives one, and the y
    // is kept.
    const std::pair<fs::path, std::string> cases[] = {
        {"/home/张三/.config/com.draventhal.kelmo", "/home/张三/.config/com.draventhal.kelmo"},
        // Each ill-formed part shows as one replacement character: a byte that starts nothing, or
        // the start of a sequence that breaks off.
        {"/home/a\xff\xfe/c", "/home/a\uFFFD\uFFFD/c"},
        {"/x/\xe5\xbc", "/x/\uFFFD"},
        {"/x/\xf0\x9f\x98y", "/x/\uFFFDy"},
        {"/x/\xed\xa0\x80", "/x/\uFFFD\uFFFD\uFFFD"},
        {"/x/\xc3\xa9\xc3", "/x/\u00e9\uFFFD"},
    };
    for (const auto& [path, shown] : cases) {
        SCOPED_TRACE(shown);
        EXPECT_EQ(clear_conf_text(path), "Path: " + shown + tail);
    }
}

// Each item is compared as id and title together, so swapped titles would be noticed as well as a
// changed order.
TEST(TrayMenu, HidesShowsThenTwoSeparatorsThenQuits) {
    std::vector<std::string> entries;
    for (const auto& entry : system_tray::tray_menu().entries) {
        const auto* item = std::get_if<framework::TrayItem>(&entry);
        entries.push_back(item != nullptr ? item->id + " " + item->title : "-");
    }
    EXPECT_EQ(entries, (std::vector<std::string>{"hide 隐藏", "show 显示", "-", "-", "quit 退出"}));
}

}  // namespace
}  // namespace kelmo::app::menu
