// The questions that end the program, answered on the real program's real dialogs: quitting on
// a close request, clearing the configuration and restarting from the window menu.

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "close_request.hpp"
#include "harness.hpp"

namespace kelmo::process_test {
namespace {

// args is taken by value because the program's name is put in front of it. Each output line
// becomes one entry, so a search without a match gives an empty vector.
std::vector<std::string> xdotool(const Sandbox& sandbox, std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    std::istringstream lines(capture(args, sandbox.env).out);
    std::vector<std::string> out;
    for (std::string line; std::getline(lines, line);) {
        out.push_back(line);
    }
    return out;
}

// The program's shown dialog with this title.
std::optional<std::string> wait_for_dialog(const Sandbox& sandbox, Program& program, const std::string& title) {
    std::optional<std::string> found;
    program.wait_for(
        [&] {
            // --all requires the process id and the name to match together. The title is used as a
            // regular expression, and the anchors keep longer titles that merely contain it from
            // matching.
            const auto ids = xdotool(sandbox, {"search", "--all", "--onlyvisible", "--pid", std::to_string(program.pid()),
                                               "--name", "^" + title + "$"});
            if (!ids.empty()) {
                found = ids.front();
            }
            return found.has_value();
        },
        20s);
    return found;
}

// Keys typed into a window, as the keyboard would (there is no window manager to focus it).
void type_into(const Sandbox& sandbox, const std::string& window, const std::vector<std::string>& keys) {
    // Focus and keys go in one xdotool run: --sync holds the keys back until the window has the
    // focus, and the 150 ms delay gives menus time to follow each key.
    std::vector<std::string> args = {"windowfocus", "--sync", window, "key", "--delay", "150"};
    args.insert(args.end(), keys.begin(), keys.end());
    xdotool(sandbox, args);
}

// Has to run before the program starts. main_close is set to "close" because a fresh configuration
// has "minimizable", as the clearing test below checks.
void store_close_setting(const Sandbox& sandbox) {
    write_file(sandbox.settings_file(),
               nlohmann::ordered_json{{"auto_update", "silent"}, {"isinit", true}, {"debug", false},
                                      {"cad_program", ""}, {"main_close", "close"}, {"main_width", 1440.0},
                                      {"main_height", 900.0}, {"min_width", 1440.0}, {"min_height", 900.0}}
                   .dump());
}

TEST(Questions, QuitQuestionOnTheMainWindowsCloseRequestEndsWithZeroOnOk) {
    Sandbox sandbox;
    store_close_setting(sandbox);
    Program program(sandbox);
    const auto main = wait_for_main(program);
    ASSERT_TRUE(main) << program.describe();

    ASSERT_TRUE(send_close_request(display(), main->id));
    const auto question = wait_for_dialog(sandbox, program, "提示");
    ASSERT_TRUE(question) << program.describe();
    type_into(sandbox, *question, {"alt+o"});
    // wait_exit gives an empty optional on a timeout, which is unequal to 0, so a program that
    // hangs fails here too.
    EXPECT_EQ(program.wait_exit(20s), 0);
}

TEST(Questions, ClearConfigWithYesDeletesTheFolderAndTheNextStartMakesItAnew) {
    Sandbox sandbox;
    {
        // The inner scope ends this Program and its whole group before the second one starts in
        // the same sandbox.
        Program program(sandbox);
        const auto main = wait_for_main(program);
        ASSERT_TRUE(main) << program.describe();
        // Checked beforehand so that the missing folder later on shows a deletion, not a folder
        // that was never made.
        ASSERT_TRUE(fs::exists(sandbox.database()));
        // 设置, then past Control Center, Auto Update, Sync Prompts and Go to Config.
        type_into(sandbox, main->id, {"F10", "Right", "Down", "Down", "Down", "Down", "Down", "Return"});
        const auto question = wait_for_dialog(sandbox, program, "清理配置信息");
        ASSERT_TRUE(question) << program.describe();
        type_into(sandbox, *question, {"alt+y"});
        EXPECT_EQ(program.wait_exit(20s), 0);
        EXPECT_FALSE(fs::exists(sandbox.settings_dir()));
    }
    Program program(sandbox);
    ASSERT_TRUE(wait_for_main(program)) << program.describe();
    EXPECT_EQ(nlohmann::json::parse(read_file(sandbox.settings_file()))["main_close"], "minimizable");
    // sqlite3 reports user_version 0 for a database it has just created itself, so "1" shows that
    // the program set up the new file.
    EXPECT_EQ(sqlite(sandbox.database(), "PRAGMA user_version"), "1");
}

TEST(Questions, RestartWithOkStartsTheProgramAgainWithItsArgumentsAndEndsThisOneWithZero) {
    Sandbox sandbox;
    // Arguments that are easily lost on the way: one with a space and non-ASCII text, an empty
    // one, and one that looks like an option.
    const std::vector<std::string> args = {"两个 词", "", "--next"};
    Program program(sandbox, Stdout::file, args);
    const auto main = wait_for_main(program);
    ASSERT_TRUE(main) << program.describe();
    // 文件 → 重启.
    type_into(sandbox, main->id, {"F10", "Down", "Return"});
    const auto question = wait_for_dialog(sandbox, program, "提示");
    ASSERT_TRUE(question) << program.describe();
    type_into(sandbox, *question, {"alt+o"});
    EXPECT_EQ(program.wait_exit(20s), 0);

    // The new instance shows its own main window; it runs in the first one's process group,
    // which the harness ends.
    std::optional<pid_t> successor;
    wait_until(
        [&] {
            // The search goes by title because the successor's process id is not known yet;
            // windows of the first process are sorted out by their id below.
            for (const auto& id : xdotool(sandbox, {"search", "--onlyvisible", "--name", "^衡锦匣$"})) {
                const auto pids = xdotool(sandbox, {"getwindowpid", id});
                if (!pids.empty() && std::stoi(pids.front()) != program.pid()) {
                    successor = std::stoi(pids.front());
                }
            }
            // Gives up early once no process of the group is left. group_alive() still answers
            // after the first process has exited, since wait_exit does not call stop().
            return successor.has_value() || !program.group_alive();
        },
        start_wait);
    ASSERT_TRUE(successor) << program.describe();
    std::ifstream cmdline("/proc/" + std::to_string(*successor) + "/cmdline");
    std::vector<std::string> argv;
    // The kernel ends each argument with a null byte, so "a\0\0--next\0" reads as "a", "" and
    // "--next": the empty argument survives and no extra entry follows the last.
    for (std::string arg; std::getline(cmdline, arg, '\0');) {
        argv.push_back(arg);
    }
    std::vector<std::string> expected = {sandbox.program().string()};
    expected.insert(expected.end(), args.begin(), args.end());
    EXPECT_EQ(argv, expected);
}

}  // namespace
}  // namespace kelmo::process_test
