#include "logging/config_reader.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "logging/config_template.hpp"
#include "logging/units.hpp"

namespace kelmo::logging {
namespace {

using namespace std::chrono_literals;

TEST(Units, SizesAndDurations) {
    const std::pair<std::string_view, std::optional<std::uint64_t>> sizes[] = {
        {"10mb", 10 * 1024 * 1024}, {"1024", 1024}, {" 5 KiB ", 5 * 1024}, {"2GB", 2ull << 30},
        {"1tib", 1ull << 40}, {"7b", 7}, {"3 Mib", 3 << 20},
        {"", std::nullopt}, {"mb", std::nullopt}, {"10 zb", std::nullopt}, {"-1", std::nullopt},
        {"1.5mb", std::nullopt}, {"99999999999999999999", std::nullopt}, {"20000000tb", std::nullopt},
    };
    for (const auto& [text, bytes] : sizes) {
        EXPECT_EQ(parse_size(text), bytes) << text;
    }
    const std::pair<std::string_view, std::optional<std::chrono::nanoseconds>> durations[] = {
        {"60 seconds", 60s}, {"1m 30s", 90s}, {"500ms", 500ms}, {"1h", 1h}, {"2 minutes", 2min},
        {"1M", 2'630'016s}, {"", std::nullopt}, {"60", std::nullopt}, {"ten seconds", std::nullopt},
        {"5 parsecs", std::nullopt}, {"s", std::nullopt},
    };
    for (const auto& [text, value] : durations) {
        EXPECT_EQ(parse_duration(text), value) << text;
    }
}

TEST(ConfigReader, ReadsTheShippedTemplate) {
    const auto config = read_config(config_file_content("D:\\Apps\\Toolbox"));
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(config->refresh_rate, 60s);
    ASSERT_EQ(config->appenders.size(), 2u);
    EXPECT_EQ(config->appenders[0].name, "stdout");
    EXPECT_TRUE(std::holds_alternative<ConsoleAppenderConfig>(config->appenders[0].kind));
    EXPECT_EQ(config->appenders[0].pattern, "[{d(%Y-%m-%d %H:%M:%S%.3f)} {h({l}):<5.5} {M}] {m}{n}");
    const auto& rolling = std::get<RollingFileAppenderConfig>(config->appenders[1].kind);
    EXPECT_EQ(rolling.path, "D:/Apps/Toolbox/logs/kelmo.log");
    EXPECT_TRUE(rolling.append);
    EXPECT_EQ(rolling.trigger.limit, 10'485'760u);
    const auto& window = std::get<FixedWindowRoller>(rolling.roller);
    EXPECT_EQ(window.pattern, "D:/Apps/Toolbox/logs/kelmo-{}.log");
    EXPECT_EQ(window.base, 1u);
    EXPECT_EQ(window.count, 5u);
    EXPECT_EQ(config->root.level, LevelFilter::debug);
    EXPECT_EQ(config->root.appenders, (std::vector<std::string>{"stdout", "rollingfile"}));
    std::vector<std::pair<std::string, LevelFilter>> loggers;
    for (const auto& l : config->loggers) {
        loggers.emplace_back(l.name, l.level.value());
        EXPECT_TRUE(l.additive);
        EXPECT_TRUE(l.appenders.empty());
    }
    EXPECT_EQ(loggers, (std::vector<std::pair<std::string, LevelFilter>>{
                           {"libsoup", LevelFilter::info}, {"sqlite", LevelFilter::warn},
                           {"Gdk", LevelFilter::error}, {"app::backend::db", LevelFilter::warn},
                           {"app::requests", LevelFilter::warn}, {"kelmo", LevelFilter::warn}}));
}

TEST(ConfigReader, DefaultsForWhatTheFileLeavesOut) {
    const auto config = read_config(
        "appenders:\n  f:\n    kind: file\n    path: a.log\n  c:\n    kind: console\n    target: stderr\n"
        "    filters:\n      - kind: threshold\n        level: WARN\n"
        "  r:\n    kind: rolling_file\n    path: r.log\n    append: false\n    policy:\n"
        "      kind: compound\n      trigger: {kind: size, limit: 1000}\n"
        "      roller: {kind: fixed_window, pattern: 'r.{}', count: 2}\n"
        "loggers:\n  x:\n    additive: false\n    appenders: [f]\n");
    ASSERT_TRUE(config) << config.error();
    EXPECT_FALSE(config->refresh_rate);
    EXPECT_EQ(config->appenders[0].pattern, "{d} {l} {t} - {m}{n}");
    EXPECT_TRUE(std::get<FileAppenderConfig>(config->appenders[0].kind).append);
    EXPECT_EQ(std::get<ConsoleAppenderConfig>(config->appenders[1].kind).target, ConsoleTarget::stderr_stream);
    EXPECT_EQ(config->appenders[1].thresholds, std::vector<LevelFilter>{LevelFilter::warn});
    const auto& rolling = std::get<RollingFileAppenderConfig>(config->appenders[2].kind);
    EXPECT_FALSE(rolling.append);
    EXPECT_EQ(rolling.trigger.limit, 1000u);
    EXPECT_EQ(std::get<FixedWindowRoller>(rolling.roller).base, 0u);
    EXPECT_EQ(config->root.level, LevelFilter::debug);
    EXPECT_FALSE(config->loggers[0].level);
    EXPECT_FALSE(config->loggers[0].additive);
    EXPECT_TRUE(read_config(""));
}

TEST(ConfigReader, FailuresNameTheKeyOrValue) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"appenders:\n  a:\n    kind: foo\n", "unknown appender kind `foo`"},
        {"root:\n  level: verbose\n", "invalid level `verbose` for `root.level`"},
        {"loggers:\n  x::y:\n    level: loud\n", "invalid level `loud` for `loggers.x::y.level`"},
        {"refresh_rate: 10 sekunden\n", "invalid duration `10 sekunden` for `refresh_rate`"},
        {"refresh_rate: 0s\n", "invalid duration `0s`"},
        {"colour: true\n", "unknown field `colour`"},
        {"appenders:\n  a:\n    kind: console\n    colour: 1\n", "unknown field `colour` in `appenders.a`"},
        {"appenders:\n  a:\n    kind: console\n    target: printer\n", "invalid console target `printer`"},
        {"appenders:\n  a:\n    kind: console\n    encoder:\n      kind: json\n", "unknown encoder kind `json`"},
        {"appenders:\n  f:\n    kind: file\n", "missing field `appenders.f.path`"},
        {"appenders:\n  f:\n    kind: file\n    path: x\n    append: maybe\n", "invalid value `maybe` for `appenders.f.append`"},
        {"appenders:\n  c:\n    kind: console\n    filters:\n      - kind: regex\n", "unknown filter kind `regex`"},
        {"root:\n  appenders: [nope]\n", "unknown appender `nope` in `root.appenders`"},
        {"loggers:\n  x:\n    appenders: [nope]\n", "unknown appender `nope` in `loggers.x.appenders`"},
        {"root:\n  appenders: stdout\n", "`root.appenders` must be a list"},
        {"- 1\n- 2\n", "must be a mapping"},
        {"a: [\n", "invalid YAML"},
    };
    for (const auto& [yaml, message] : cases) {
        const auto config = read_config(yaml);
        ASSERT_FALSE(config) << yaml;
        EXPECT_NE(config.error().find(message), std::string::npos) << config.error();
    }
}

TEST(ConfigReader, RollingPolicyFailures) {
    auto rolling = [](std::string_view trigger, std::string_view roller) {
        return fmt::format("appenders:\n  r:\n    kind: rolling_file\n    path: r.log\n    policy:\n"
                           "      trigger: {}\n      roller: {}\n", trigger, roller);
    };
    const std::pair<std::string, std::string_view> cases[] = {
        {rolling("{kind: size, limit: 10 zb}", "{kind: delete}"),
         "invalid size `10 zb` for `appenders.r.policy.trigger.limit`"},
        {rolling("{kind: time, interval: 1 day}", "{kind: delete}"), "unknown trigger kind `time`"},
        {rolling("{kind: size}", "{kind: delete}"), "missing field `appenders.r.policy.trigger.limit`"},
        {rolling("{kind: size, limit: 1}", "{kind: zip}"), "unknown roller kind `zip`"},
        {rolling("{kind: size, limit: 1}", "{kind: fixed_window, pattern: r.log, count: 2}"),
         "does not contain `{}`"},
        {rolling("{kind: size, limit: 1}", "{kind: fixed_window, pattern: 'r.{}', count: -2}"),
         "invalid number `-2` for `appenders.r.policy.roller.count`"},
        {rolling("{kind: size, limit: 1}", "{kind: fixed_window, pattern: 'r.{}'}"),
         "missing field `appenders.r.policy.roller.count`"},
        {rolling("{kind: size, limit: 1}", "{kind: delete, count: 2}"),
         "unknown field `count` in `appenders.r.policy.roller`"},
    };
    for (const auto& [yaml, message] : cases) {
        const auto config = read_config(yaml);
        ASSERT_FALSE(config) << yaml;
        EXPECT_NE(config.error().find(message), std::string::npos) << config.error();
    }
}

TEST(ConfigReader, EnvironmentVariablesInPaths) {
    ::setenv("KELMO_LOG_TEST_HOME", "/srv/kelmo", 1);
    ::unsetenv("KELMO_LOG_TEST_UNSET");
    EXPECT_EQ(expand_env("$ENV{KELMO_LOG_TEST_HOME}/logs/$ENV{KELMO_LOG_TEST_UNSET}.log"),
              "/srv/kelmo/logs/$ENV{KELMO_LOG_TEST_UNSET}.log");
    const auto config = read_config("appenders:\n  f:\n    kind: file\n    path: $ENV{KELMO_LOG_TEST_HOME}/a.log\n");
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(std::get<FileAppenderConfig>(config->appenders[0].kind).path, "/srv/kelmo/a.log");
}

}  // namespace
}  // namespace kelmo::logging
