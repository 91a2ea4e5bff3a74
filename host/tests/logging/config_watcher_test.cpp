#include "logging/config_watcher.hpp"

#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "logging/start_logging.hpp"
#include "test_support.hpp"

namespace kelmo::logging {
namespace {

using testing::eventually;
using testing::FdCapture;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

class ConfigWatcher : public ::testing::Test {
protected:
    void TearDown() override {
        watch_config(nullptr, {}, std::nullopt, {});
        log::set_backend(nullptr);
    }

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
    ASSERT_TRUE(eventually([] { return log::enabled(log::Level::info, "t"); }));
    log::info("t", "second");

    {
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
    EXPECT_EQ(read_file(dir / "out.log"), "WARN first\r\nINFO second\r\nINFO third\r\nERROR fourth\r\n");
}

TEST_F(ConfigWatcher, AFileWithoutRefreshRateEndsTheWatching) {
    const auto file = dir / "log.yaml";
    write_file(file, config("warn"));
    ASSERT_TRUE(start_logging(file));
    write_file(file, config("info", ""));
    ASSERT_TRUE(eventually([] { return log::enabled(log::Level::info, "t"); }));
    write_file(file, config("trace"));
    // twenty refresh periods at 50 ms; a watcher still running would have applied it
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_FALSE(log::enabled(log::Level::trace, "t"));
}

}  // namespace
}  // namespace kelmo::logging
