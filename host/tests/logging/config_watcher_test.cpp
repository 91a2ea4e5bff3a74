/*
 * Runs logging from a real file in a temporary folder, rewrites that file and checks what the
 * running program makes of it. start_logging applies the first version; later versions are picked
 * up in the background, so a test has to wait for a visible effect, a changed level or a message
 * on stderr, before it logs the next line or writes the next version. The log files then show
 * which configuration was in force for a line. Backend and watching belong to the whole process
 * and are reset after each test.
 */
#include "logging/config_watcher.hpp"

#include <unistd.h>

#include <regex>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "logging/start_logging.hpp"
#include "test_support.hpp"

namespace kelmo::logging {
namespace {

using testing::eventually;
using testing::FdCapture;
using testing::gunzip;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

class ConfigWatcher : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the watch and the backend are replaced
    // while the temporary folder still exists. Without this the next test would start with this
    // one's logging.
    void TearDown() override {
        watch_config(nullptr, {}, std::nullopt, {});
        log::set_backend(nullptr);
    }

    // Passing an empty rate leaves the refresh_rate line out. The doubled braces put `{l} {m}{n}`
    // into the file, so a line reads `WARN first`.
    std::string config(std::string_view level, std::string_view rate = "refresh_rate: 50ms\n") {
        return fmt::format("{}appenders:\n  f:\n    kind: file\n    path: {}\n    encoder:\n"
                           "      pattern: \"{{l}} {{m}}{{n}}\"\nroot:\n  level: {}\n  appenders: [f]\n",
                           rate, (dir / "out.log").string(), level);
    }

    TempFolder dir;
};

TEST_F(ConfigWatcher, AppliesAChangeAndKeepsTheOldOneWhenBroken) {
    const auto file = dir / "log.yaml";
    write_file(file, config("warn"));
    ASSERT_TRUE(start_logging(file));
    log::info("t", "hidden");
    log::warn("t", "first");

    write_file(file, config("info"));
    // The old and the new text have the same length, as `warn` and `info` do, so a change cannot
    // be noticed by file size alone. Logging before this wait ends could lose `second` to the old
    // level.
    ASSERT_TRUE(eventually([] { return log::enabled(log::Level::info, "t"); }));
    log::info("t", "second");

    {
        // Capturing starts before the broken file is written, so the message cannot come too early
        // to be seen.
        FdCapture err(STDERR_FILENO, dir / "stderr.txt");
        write_file(file, "root: [\n");
        ASSERT_TRUE(eventually([&] { return err.text().find("invalid YAML") != std::string::npos; }));
        EXPECT_NE(err.text().find("the previous configuration stays in force"), std::string::npos);
    }
    EXPECT_TRUE(log::enabled(log::Level::info, "t"));
    log::info("t", "third");

    // still watching after the broken file: a later valid change is applied
    write_file(file, config("error"));
    ASSERT_TRUE(eventually([] { return !log::enabled(log::Level::warn, "t"); }));
    log::warn("t", "hidden again");
    log::error("t", "fourth");
    // One file holds the lines from before and after the reloads, so a reload must not truncate
    // it. Neither hidden line may appear.
    EXPECT_EQ(read_file(dir / "out.log"), "WARN first\r\nINFO second\r\nINFO third\r\nERROR fourth\r\n");
}

TEST_F(ConfigWatcher, AnEmptiedFileIsNoConfigurationAndTheWatchingGoesOn) {
    const auto file = dir / "log.yaml";
    write_file(file, config("info"));
    ASSERT_TRUE(start_logging(file));
    {
        FdCapture err(STDERR_FILENO, dir / "stderr.txt");
        // A lone line break already counts as empty.
        write_file(file, "\n");
        ASSERT_TRUE(eventually([&] { return err.text().find("the configuration file is empty") != std::string::npos; }));
    }
    log::info("t", "kept");
    write_file(file, config("warn"));
    ASSERT_TRUE(eventually([] { return !log::enabled(log::Level::info, "t"); }));
    EXPECT_EQ(read_file(dir / "out.log"), "INFO kept\r\n");
}

TEST_F(ConfigWatcher, AReloadBringsInEveryKind) {
    const auto file = dir / "log.yaml";
    write_file(file, config("warn"));
    write_file(dir / "s.log", "before\r\n");
    ASSERT_TRUE(start_logging(file));
    auto rolling = [&](std::string_view name, std::string_view encoder, std::string_view trigger,
                       std::string_view archive) {
        return fmt::format("  {0}:\n    kind: rolling_file\n    path: {1}\n    encoder: {2}\n    policy:\n"
                           "      trigger: {3}\n      roller: {{kind: fixed_window, pattern: '{4}', count: 1}}\n",
                           name, (dir / name).string() + ".log", encoder, trigger, (dir / archive).string());
    };
    // The size limit of 1 byte makes the first line enough to roll `j`. The three appenders all
    // hang on the root, so one log call reaches every kind.
    write_file(file, "refresh_rate: 50ms\nappenders:\n" +
                         rolling("j", "{kind: json}", "{kind: size, limit: 1}", "j-{}.log.gz") +
                         rolling("t", "{pattern: '{m}{n}'}", "{kind: time, interval: 1 second}", "t-{}.log") +
                         rolling("s", "{pattern: '{m}{n}'}", "{kind: onstartup}", "s-{}.log") +
                         "root:\n  level: info\n  appenders: [j, t, s]\n");
    ASSERT_TRUE(eventually([] { return log::enabled(log::Level::info, "t"); }));

    log::info("t", "first");
    // Read without waiting, as the archive is expected once log::info has returned. It has to
    // happen before the ticks, which go to `j` as well and would roll it again; the parser also
    // accepts just one JSON object.
    const auto json = nlohmann::json::parse(gunzip(dir / "j-0.log.gz"));
    EXPECT_EQ(json["message"], "first");
    EXPECT_EQ(json["level"], "INFO");
    // the next second's boundary comes while lines go on
    ASSERT_TRUE(eventually([&] {
        // Logging inside the condition guarantees at least one tick, which the check of `s.log` at
        // the end relies on.
        log::info("t", "tick");
        return std::filesystem::exists(dir / "t-0.log");
    }));
    // the lines before the boundary, which may come before the first tick or even before "first"
    EXPECT_TRUE(std::regex_match(read_file(dir / "t-0.log"), std::regex("(first\r\n(tick\r\n)*)?")))
        << read_file(dir / "t-0.log");
    // a reload is no start: the file is continued
    EXPECT_FALSE(std::filesystem::exists(dir / "s-0.log"));
    EXPECT_TRUE(read_file(dir / "s.log").starts_with("before\r\nfirst\r\ntick\r\n"));
}

TEST_F(ConfigWatcher, AFileWithoutRefreshRateEndsTheWatching) {
    const auto file = dir / "log.yaml";
    write_file(file, config("warn"));
    ASSERT_TRUE(start_logging(file));
    // The level of a file without a rate is still applied; the wait below proves that this version
    // was read before the next one is written.
    write_file(file, config("info", ""));
    ASSERT_TRUE(eventually([] { return log::enabled(log::Level::info, "t"); }));
    write_file(file, config("trace"));
    // twenty refresh periods at 50 ms; a watcher still running would have applied it
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_FALSE(log::enabled(log::Level::trace, "t"));
}

}  // namespace
}  // namespace kelmo::logging
