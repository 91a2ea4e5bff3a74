// The program as a process: its windows, files, log and exit status from the outside.

#include <algorithm>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "close_request.hpp"
#include "harness.hpp"

namespace kelmo::process_test {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::Ge;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Le;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;

// The splash is looked up by its size alone, so these numbers have to equal the size the program
// gives it and differ from the main window's.
constexpr int splash_width = 1200, splash_height = 820;

// SQLite keeps the text of a CREATE TABLE statement with its line breaks and blanks, and the test
// compares it as it stands, so even a changed indent in the host's statement has to be repeated
// here.
const std::string items_schema = "CREATE TABLE items (\n        title TEXT NOT NULL\n      )";

// The host's own loggers at debug; everything else as shipped.
const std::string debug_log_config = R"(refresh_rate: 60 seconds
appenders:
  rollingfile:
    kind: rolling_file
    path: {root}/logs/kelmo.log
    encoder:
      pattern: "[{d(%Y-%m-%d %H:%M:%S%.3f)} {h({l}):<5.5} {M}] {m}{n}"
    policy:
      trigger:
        kind: size
        limit: 10mb
      roller:
        kind: fixed_window
        pattern: "{root}/logs/kelmo-{}.log"
        count: 5
        base: 1
root:
  level: warn
  appenders:
    - rollingfile
loggers:
  kelmo:
    level: debug
)";

// The search goes on behind the inserted text, so a replacement that holds the searched text is
// not replaced again. The searched text must not be empty: it would be found at each new position
// and the loop would not end.
void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

std::optional<XWindow> wait_for_splash(Program& program) {
    std::optional<XWindow> splash;
    program.wait_for([&] { return (splash = program.viewable_window(splash_width, splash_height)).has_value(); },
                     start_wait);
    return splash;
}

// The page inside the main window is 1920 x 1080 and bounded by the minimum; the window's menu
// bar comes on top of both, so the window is taller by the same amount as its minimum.
void expect_page_sizes(const XWindow& main, Size minimum) {
    // With a window 1110 high and a page of 1080 the bar takes 30, and a minimum of 1440 x 900 has
    // to appear on the window as 1440 x 930.
    const int menu_bar = main.height - main_height;
    EXPECT_THAT(menu_bar, AllOf(Ge(0), Le(60)));
    EXPECT_EQ(minimum_size(main), (Size{minimum.width, minimum.height + menu_bar}));
}

// The size of the list stands for not found, so callers compare the result with lines.size()
// before they rely on it.
std::size_t index_of(const std::vector<std::string>& lines, const std::string& prefix, std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (lines[i].starts_with(prefix)) {
            return i;
        }
    }
    return lines.size();
}

TEST(Start, FirstStartShowsSplashThenMainAndCreatesItsFiles) {
    Sandbox sandbox;
    Program program(sandbox);

    const std::optional<XWindow> splash = wait_for_splash(program);
    ASSERT_TRUE(splash.has_value()) << program.describe();
    EXPECT_FALSE(program.viewable_window(is_main).has_value());

    std::optional<XWindow> main = wait_for_main(program);
    ASSERT_TRUE(main.has_value()) << program.describe();
    // Only a lower bound: the time runs from the program's start until the window was found, so a
    // slow machine makes it longer and cannot fail the check.
    EXPECT_GE(std::chrono::steady_clock::now() - program.started(), 3s);
    expect_page_sizes(*main, {1440, 900});
    // Centred on the 2560 x 1600 screen, and without a frame: decorations flag set, none wanted.
    EXPECT_EQ(std::pair(main->x, main->y), std::pair((2560 - main->width) / 2, (1600 - main->height) / 2));
    EXPECT_THAT(x_property(*main, "_MOTIF_WM_HINTS"), HasSubstr("= 0x2, 0x0, 0x0"));
    EXPECT_TRUE(wait_until([&] { return !program.viewable_window(splash_width, splash_height); }, 10s));

    EXPECT_THAT(read_file(sandbox.log_config()), StartsWith("refresh_rate: 60 seconds\n"));
    const auto settings = nlohmann::ordered_json::parse(read_file(sandbox.settings_file()));
    EXPECT_EQ(settings.at("debug"), false);
    EXPECT_EQ(settings.at("min_width"), 1440.0);
    EXPECT_EQ(sqlite(sandbox.database(), "PRAGMA user_version"), "1");
    EXPECT_EQ(sqlite(sandbox.database(), "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(sqlite(sandbox.database(), "SELECT sql FROM sqlite_master"), items_schema);
    EXPECT_EQ(program.wait_exit(0ms), std::nullopt);
}

TEST(Start, ClosingTheSplashEarlyStillShowsTheMainWindow) {
    Sandbox sandbox;
    Program program(sandbox);
    const std::optional<XWindow> splash = wait_for_splash(program);
    ASSERT_TRUE(splash.has_value()) << program.describe();
    ASSERT_TRUE(send_close_request(display(), splash->id));
    // Makes sure that the close took effect before the main window is waited for; without this the
    // test could pass with the request ignored.
    EXPECT_TRUE(wait_until([&] { return !program.viewable_window(splash_width, splash_height); }, 10s));

    EXPECT_TRUE(wait_for_main(program).has_value()) << program.describe();
    EXPECT_EQ(program.wait_exit(0ms), std::nullopt);
}

TEST(Start, AStandardOutputThatIsClosedOrUnreadNeitherEndsTheProgramNorDoublesItsLog) {
    for (Stdout out : {Stdout::broken_pipe, Stdout::closed}) {
        Sandbox sandbox;
        Program program(sandbox, out);
        EXPECT_TRUE(wait_for_main(program).has_value()) << program.describe();
        EXPECT_EQ(program.wait_exit(0ms), std::nullopt);
        program.stop();

        EXPECT_THAT(read_file(sandbox.log_config()), StartsWith("refresh_rate: 60 seconds\n"));
        const auto lines = log_lines(sandbox.log_file());
        const auto first_error =
            std::find_if(lines.begin(), lines.end(), [](const LogLine& l) { return l.level == "ERROR"; });
        ASSERT_NE(first_error, lines.end());
        // The count includes the line found first, so 1 means that its message was written once; a
        // second copy would give 2.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const LogLine& l) { return l.message == first_error->message; }),
                  1);
    }
}

TEST(Start, SettingsShapeTheMainWindowAndDebugIsTurnedOffWithLinesInOrder) {
    Sandbox sandbox;
    std::string log_config = debug_log_config;
    // Only the exact text {root} is replaced; the other braces, such as {} in the roller's
    // pattern, belong to the logger and stay.
    replace_all(log_config, "{root}", (sandbox.root() / "prog").string());
    write_file(sandbox.log_config(), log_config);
    write_file(sandbox.settings_file(), R"({"auto_update": "prompt", "isinit": true, "debug": true,
        "cad_program": "/opt/cad", "main_close": "close", "main_width": 800, "main_height": 600,
        "min_width": 1000, "min_height": 700, "extra": 1})");
    Program program(sandbox);

    std::optional<XWindow> main = wait_for_main(program);
    ASSERT_TRUE(main.has_value()) << program.describe();
    // The stored 800 x 600 does not size the window: the page is still expected at its full
    // height, and only the minimum follows the file.
    expect_page_sizes(*main, {1000, 700});

    auto settings = nlohmann::ordered_json::parse(read_file(sandbox.settings_file()));
    // Once shown, the page may store the size it got; it never stores anything else.
    const bool page_stored_its_size = settings["main_width"] == 1920.0 && settings["main_height"] == 1080.0;
    // Only when both numbers are the page's are they set back to the 800 x 600 from the file, so
    // one expected object serves both cases and a size stored by half still fails.
    if (page_stored_its_size) {
        settings["main_width"] = 800.0;
        settings["main_height"] = 600.0;
    }
    // ordered_json compares the order of its keys too, so this checks their order in the file
    // along with the values, and that the key extra is gone. Integers and floats compare by value:
    // 1000 equals 1000.0.
    EXPECT_EQ(settings, (nlohmann::ordered_json{{"auto_update", "prompt"}, {"isinit", true}, {"debug", false},
                                        {"cad_program", "/opt/cad"}, {"main_close", "close"},
                                        {"main_width", 800.0}, {"main_height", 600.0},
                                        {"min_width", 1000.0}, {"min_height", 700.0}}));

    std::vector<std::string> lines;
    // The window can be up before the log is complete, so the file is read again until the last
    // expected line is there; lines keeps that last reading for the checks below.
    ASSERT_TRUE(program.wait_for(
        [&] {
            lines = log_messages(sandbox.log_file(), "kelmo");
            return index_of(lines, "Done initializing.") < lines.size();
        },
        10s)) << program.describe();
    // Each search starts behind the previous match, so the four conf_path= entries need four
    // different lines, while other lines may stand between them.
    std::size_t at = 0;
    for (const char* expected :
         {"kelmo-v1.2.7 日志机制已启动", "stepup", "conf_path=", "conf_path=", "splashscreen window url: ",
          "main window url: ", "initialize_database kelmo.db", "Initializing...", "conf_path=", "init", "conf_path=",
          "init end", "Done initializing."}) {
        const std::size_t found = index_of(lines, expected, at);
        ASSERT_LT(found, lines.size()) << "missing in order: " << expected;
        at = found + 1;
    }
    // stepup is a prefix of stepup_tray too. If the tray line came first, both searches would give
    // the same index, so strictly greater means that another line starting with stepup stands
    // before it.
    EXPECT_GT(index_of(lines, "stepup_tray"), index_of(lines, "stepup"));
    // Needed as well: a missing tray line gives lines.size(), which would pass the check above.
    EXPECT_LT(index_of(lines, "stepup_tray"), lines.size());
}

// One state of the database file before the start and what is expected after it. An empty
// version_after means that no version is asked for and the file must keep its bytes.
struct DamagedDatabase {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    const char* reported;  // empty when nothing may be reported
    const char* version_after;
};

TEST(Start, DatabaseFailuresAreReportedAndTheProgramRunsOn) {
    // A text file is refused by SQLite, a version of 7 is left as it is without a report, and an
    // items table in a file still at SQLite's initial version 0 is reported and leaves the version
    // at 0.
    const DamagedDatabase cases[] = {
        {"text file", [](const fs::path& db) { write_file(db, "not a database, only text\n"); },
         "Database initialize should succeed: file is not a database", ""},
        {"version 7", [](const fs::path& db) { sqlite(db, "PRAGMA user_version=7"); }, "", "7"},
        {"version 0 with items", [](const fs::path& db) { sqlite(db, "CREATE TABLE items (x)"); },
         "Database initialize should succeed: ", "0"},
    };
    for (const DamagedDatabase& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox sandbox;
        fs::create_directories(sandbox.settings_dir());
        c.prepare(sandbox.database());
        const std::string before = read_file(sandbox.database());
        Program program(sandbox);

        ASSERT_TRUE(wait_for_main(program).has_value()) << program.describe();
        const auto errors = log_messages(sandbox.log_file(), "kelmo::app::database");
        if (*c.reported == '\0') {
            EXPECT_THAT(errors, IsEmpty());
        } else {
            EXPECT_THAT(errors, Contains(StartsWith(c.reported)));
        }
        if (*c.version_after == '\0') {
            EXPECT_EQ(read_file(sandbox.database()), before);
        } else {
            EXPECT_EQ(sqlite(sandbox.database(), "PRAGMA user_version"), c.version_after);
        }
        EXPECT_EQ(program.wait_exit(0ms), std::nullopt);
    }
}

struct Stop {
    const char* name;
    std::vector<std::string> unset;
    bool build_failure;  // reported as "程序出错啦!: ..." rather than with the failure's own text
};

// A failure inside the set-up hook and a failed build both end the process with 101 and one
// report: the message, then one blank and the location, on standard error and in the log.
TEST(Start, FailuresOnTheMainThreadAreReportedOnceAndEndWith101) {
    // HOME goes together with the XDG variable because the XDG rules fall back to a folder under
    // HOME. The first case leaves XDG_DATA_HOME alone and the second XDG_CONFIG_HOME, so that each
    // lacks one folder only.
    const Stop cases[] = {
        {"no settings folder: the hook's settings read stops", {"HOME", "XDG_CONFIG_HOME"}, false},
        {"no web view data folder: the build fails", {"HOME", "XDG_DATA_HOME"}, true},
        {"no display: the build fails", {"DISPLAY"}, true},
    };
    for (const Stop& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox sandbox;
        for (const std::string& key : c.unset) {
            sandbox.env.erase(key);
        }
        Program program(sandbox);

        EXPECT_EQ(program.wait_exit(start_wait), 101);
        // Standard error is read once the process has ended; libraries may have written there
        // before, so only the last two lines are taken as the report.
        std::vector<std::string> err;
        std::istringstream stream(program.standard_error());
        for (std::string line; std::getline(stream, line);) {
            err.push_back(line);
        }
        EXPECT_EQ(std::ranges::count_if(err, [](const std::string& line) { return line.contains("错误位置: "); }), 1);
        // size() - 2 is unsigned and would wrap to a huge index with fewer than two lines.
        ASSERT_GE(err.size(), 2u);
        const std::string message = err[err.size() - 2];
        EXPECT_THAT(message, Not(IsEmpty()));
        if (c.build_failure) {
            EXPECT_THAT(message, StartsWith("程序出错啦!: "));
        } else {
            EXPECT_THAT(message, Not(StartsWith("程序出错啦!")));
        }
        // Cutting one character and then matching the whole rest shows that there is exactly one
        // blank; the log holds the location without it.
        ASSERT_THAT(err.back(), StartsWith(" "));
        const std::string location = err.back().substr(1);
        EXPECT_THAT(location, MatchesRegex("错误位置: .+:[0-9]+:[0-9]+"));

        std::vector<LogLine> errors;
        for (const LogLine& line : log_lines(sandbox.log_file())) {
            if (line.target == "kelmo") {
                errors.push_back(line);
            }
        }
        // Two entries, message and location, are all the target kelmo may hold; a report written
        // twice would give four.
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_EQ(errors[0].level, "ERROR");
        EXPECT_EQ(errors[0].message, message);
        EXPECT_EQ(errors[1].message, location);
        EXPECT_FALSE(program.viewable_window(is_main).has_value());
        // Neither got as far as a settings file: a failed build stops before the set-up hook runs.
        EXPECT_FALSE(fs::exists(sandbox.settings_dir()));
    }
}

}  // namespace
}  // namespace kelmo::process_test
