/*
 * Runs the logging start-up in a temporary executable folder and checks what it prints, what it
 * leaves on disk and whether a backend is installed. The fixture clears the process-wide backend
 * around each test, and run passes string streams for the start-up messages. Log lines go to the
 * real standard output instead, so tests that read them capture the descriptor before run.
 */
#include "logging/init_logging.hpp"

#include <unistd.h>

#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "logging/config_watcher.hpp"
#include "test_support.hpp"

namespace kelmo::logging {
namespace {

using testing::FdCapture;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// The shipped configuration for an executable in `root`, as it must appear on disk.
std::string expected_template(const std::string& root) {
    // `root` goes in twice, for the active file and for the archives. The text is compared byte
    // for byte, so a change to the shipped template has to be repeated here.
    return "refresh_rate: 60 seconds\n"
           "appenders:\n"
           "  stdout:\n"
           "    kind: console\n"
           "    encoder:\n"
           "      pattern: \"[{d(%Y-%m-%d %H:%M:%S%.3f)} {h({l}):<5.5} {M}] {m}{n}\"\n"
           "  rollingfile:\n"
           "    kind: rolling_file\n"
           "    path: " + root + "/logs/kelmo.log\n"
           "    encoder:\n"
           "      pattern: \"[{d(%Y-%m-%d %H:%M:%S%.3f)} {h({l}):<5.5} {M}] {m}{n}\"\n"
           "    policy:\n"
           "      trigger:\n"
           "        kind: size\n"
           "        limit: 10mb\n"
           "      roller:\n"
           "        kind: fixed_window\n"
           "        pattern: \"" + root + "/logs/kelmo-{}.log\"\n"
           "        count: 5\n"
           "        base: 1\n"
           "\n"
           "root:\n"
           "  level: debug\n"
           "  appenders:\n"
           "    - stdout\n"
           "    - rollingfile\n"
           "loggers:\n"
           "  libsoup:\n"
           "    level: info\n"
           "  sqlite:\n"
           "    level: warn\n"
           "  Gdk:\n"
           "    level: error\n"
           "  app::backend::db:\n"
           "    level: warn\n"
           "  app::requests:\n"
           "    level: warn\n"
           "  kelmo:\n"
           "    level: warn\n"
           "\n";
}

class InitLogging : public ::testing::Test {
protected:
    void SetUp() override {
        log::set_backend(nullptr);
        // The space and the non-ASCII letters have to survive in the YAML paths, in the messages
        // and on disk. Only this folder is made in advance; `config` and `logs` are left to the
        // start-up.
        exe = dir / "程序 目录";
        std::filesystem::create_directories(exe);
        file = exe / "config" / "kelmo_log.yaml";
        shown = "\"" + file.string() + "\"";
    }
    void TearDown() override {
        // Both calls run while `dir` still exists, since the fixture's members are destroyed only
        // after TearDown.
        watch_config(nullptr, {}, std::nullopt, {});
        log::set_backend(nullptr);
    }

    void run() { init_logging_in(exe, out, err); }

    TempFolder dir;
    std::filesystem::path exe;
    std::filesystem::path file;
    std::string shown;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(InitLogging, WritesTheTemplateAndLogsOnlyTheHostsWarnings) {
    {
        FdCapture console(STDOUT_FILENO, dir / "stdout.txt");
        run();
        // The template sets `kelmo` to warn, so the info line and the debug line of its child
        // `kelmo::app::database` are dropped and the error passes. `libsoup` passes from info up,
        // and `other::component` falls to the root's debug.
        log::info("kelmo", "start");
        log::debug("kelmo::app::database", "initialize_database x");
        log::error("kelmo::conf", "conf_ser");
        log::info("libsoup", "soup");
        log::debug("libsoup", "quiet soup");
        log::info("other::component", "framework");
        // The whole capture must match, so a line that should have been dropped fails the test.
        // INFO is padded to five characters, hence two spaces after it, and there are no colour
        // codes because standard output is a file here.
        const std::regex console_line(
            R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} ERROR kelmo::conf\] conf_ser\r\n)"
            R"(\[[^\]]* INFO  libsoup\] soup\r\n\[[^\]]* INFO  other::component\] framework\r\n)");
        EXPECT_TRUE(std::regex_match(console.text(), console_line)) << console.text();
    }
    EXPECT_EQ(out.str(), "日志配置路径:" + shown + "\n成功创建日志配置文件," + shown +
                             "并写入默认模板\n日志系统初始化成功\n");
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(read_file(file), expected_template(exe.string()));
    const auto logged = read_file(exe / "logs" / "kelmo.log");
    EXPECT_TRUE(logged.starts_with("[")) << logged;
    EXPECT_NE(logged.find(" ERROR kelmo::conf] conf_ser\r\n"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("start"), std::string::npos);
    EXPECT_EQ(logged.find("initialize_database"), std::string::npos);
}

TEST_F(InitLogging, AnExistingFileIsUsedUnchanged) {
    const std::string own = "root:\n  level: error\n";
    write_file(file, own);
    run();
    EXPECT_EQ(out.str(), "日志配置路径:" + shown + "\n日志系统初始化成功\n");
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(read_file(file), own);
    // The template's rolling file would have made this folder, so nothing of the template is mixed
    // into the user's own file.
    EXPECT_FALSE(std::filesystem::exists(exe / "logs"));
}

TEST_F(InitLogging, InvalidFileGivesBothFailureLines) {
    const std::string broken = "appenders: [\n";
    write_file(file, broken);
    run();
    EXPECT_EQ(out.str(), "日志配置路径:" + shown + "\n");
    EXPECT_TRUE(err.str().starts_with("日志系统初始化失败: invalid YAML")) << err.str();
    EXPECT_TRUE(err.str().ends_with("\n请检查配置文件: " + shown + "\n")) << err.str();
    // A file that does not parse is kept as the user wrote it, and the program goes on with no
    // backend.
    EXPECT_EQ(read_file(file), broken);
    EXPECT_EQ(log::backend(), nullptr);
}

TEST_F(InitLogging, UnreadableFileGivesBothFailureLines) {
    // A folder stands at the file's own path: it exists, so no template is written, and reading it
    // fails.
    std::filesystem::create_directories(file);
    run();
    EXPECT_EQ(out.str(), "日志配置路径:" + shown + "\n");
    EXPECT_EQ(err.str(), "日志系统初始化失败: cannot read " + file.string() + ": Is a directory\n请检查配置文件: " +
                             shown + "\n");
    EXPECT_EQ(log::backend(), nullptr);
}

TEST_F(InitLogging, FolderThatCannotHoldTheFileRunsWithoutLogger) {
    // `config` is a regular file, so the template cannot be placed under it. This failure prints
    // one line, without the request to check the file.
    write_file(exe / "config", "a file where the folder should be");
    run();
    EXPECT_EQ(out.str(), "日志配置路径:" + shown + "\n");
    EXPECT_EQ(err.str(), "无法创建日志配置文件 " + shown + ": Not a directory\n");
    EXPECT_EQ(log::backend(), nullptr);
}

TEST_F(InitLogging, OutputThatCannotOpenStillStarts) {
    // Only the rolling file needs this folder. It is left out with a message, while the console
    // appender still works and initialization counts as a success.
    write_file(exe / "logs", "a file where the folder should be");
    FdCapture console(STDOUT_FILENO, dir / "stdout.txt");
    run();
    EXPECT_TRUE(out.str().ends_with("日志系统初始化成功\n")) << out.str();
    EXPECT_TRUE(err.str().starts_with("log: appender `rollingfile` left out: cannot create ")) << err.str();
    log::error("kelmo", "still on the console");
    EXPECT_NE(console.text().find("still on the console"), std::string::npos);
}

}  // namespace
}  // namespace kelmo::logging
