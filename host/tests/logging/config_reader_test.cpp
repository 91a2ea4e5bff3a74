/*
 * Pins down how the logging configuration is read, from single values up to whole files. The unit
 * parsers are tried first on their own; read_config is then given YAML texts and yields either a
 * typed configuration, whose kinds are variants taken apart with std::get, or an error text. The
 * failure tests look for a part of that text, so wording around the quoted part may change freely.
 * Apart from the environment variables set in the last test, the tests share no state and touch no
 * log file.
 */
#include "logging/config_reader.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "logging/config_template.hpp"
#include "logging/units.hpp"

namespace kelmo::logging {
namespace {

using namespace std::chrono_literals;

// Three parsers with different rules for a bare number: as a size it is bytes, as an interval it
// is seconds, and as a duration it is refused for lack of a unit.
TEST(Units, SizesAndDurations) {
    // KB and KiB style names both count in powers of 1024, in any letter case. The last two rows
    // overflow 64 bits at different points: the twenty nines do not fit as a number, while
    // 20000000 fits and goes over only when multiplied by 2^40, to about 2.2e19.
    const std::pair<std::string_view, std::optional<std::uint64_t>> sizes[] = {
        {"10mb", 10 * 1024 * 1024}, {"1024", 1024}, {" 5 KiB ", 5 * 1024}, {"2GB", 2ull << 30},
        {"1tib", 1ull << 40}, {"7b", 7}, {"3 Mib", 3 << 20},
        {"", std::nullopt}, {"mb", std::nullopt}, {"10 zb", std::nullopt}, {"-1", std::nullopt},
        {"1.5mb", std::nullopt}, {"99999999999999999999", std::nullopt}, {"20000000tb", std::nullopt},
    };
    for (const auto& [text, bytes] : sizes) {
        EXPECT_EQ(parse_size(text), bytes) << text;
    }
    // Letter case matters here: `1m` is a minute and `1M` a month of 30.44 days, 30.44 * 86400 =
    // 2630016 seconds. Several parts add up, so `1m 30s` is 90 seconds.
    const std::pair<std::string_view, std::optional<std::chrono::nanoseconds>> durations[] = {
        {"60 seconds", 60s}, {"1m 30s", 90s}, {"500ms", 500ms}, {"1h", 1h}, {"2 minutes", 2min},
        {"1M", 2'630'016s}, {"", std::nullopt}, {"60", std::nullopt}, {"ten seconds", std::nullopt},
        {"5 parsecs", std::nullopt}, {"s", std::nullopt},
    };
    for (const auto& [text, value] : durations) {
        EXPECT_EQ(parse_duration(text), value) << text;
    }
    struct IntervalCase {
        std::string_view text;
        std::optional<std::pair<std::uint32_t, TimeUnit>> interval;
    };
    // Stricter than durations in its units: they are whole words, singular or plural, in any
    // letter case, so `1 s` is refused, and so is a second part. A count of zero is refused, and
    // 4294967296 is 2^32, one more than the 32-bit count can hold.
    const IntervalCase intervals[] = {
        {"1 day", {{1, TimeUnit::day}}},        {"6 Hours", {{6, TimeUnit::hour}}},
        {"30", {{30, TimeUnit::second}}},       {" 2week ", {{2, TimeUnit::week}}},
        {"1 SECOND", {{1, TimeUnit::second}}},  {"15 minutes", {{15, TimeUnit::minute}}},
        {"3 months", {{3, TimeUnit::month}}},   {"1 years", {{1, TimeUnit::year}}},
        {"0 days", std::nullopt},               {"-1 day", std::nullopt},
        {"day", std::nullopt},                  {"1 fortnight", std::nullopt},
        {"1 s", std::nullopt},                  {"1 d", std::nullopt},
        {"1 day 2 hours", std::nullopt},        {"4294967296 seconds", std::nullopt},
    };
    for (const auto& [text, expected] : intervals) {
        const auto interval = parse_interval(text);
        // Has to stop the test on a mismatch: the comparison below dereferences both sides, and
        // checks only the parsed one for a value.
        ASSERT_EQ(interval.has_value(), expected.has_value()) << text;
        if (interval) {
            EXPECT_EQ(std::pair(interval->count, interval->unit), *expected) << text;
        }
    }
}

TEST(ConfigReader, ReadsTheShippedTemplate) {
    // The folder goes in with single backslashes, since the doubled ones are C++ escapes, and is
    // expected back with forward slashes in both paths below.
    const auto config = read_config(config_file_content("D:\\Apps\\Toolbox"));
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(config->refresh_rate, 60s);
    ASSERT_EQ(config->appenders.size(), 2u);
    EXPECT_EQ(config->appenders[0].name, "stdout");
    EXPECT_TRUE(std::holds_alternative<ConsoleAppenderConfig>(config->appenders[0].kind));
    // std::get throws if the variant holds another kind, so this line checks the encoder's kind
    // along with its pattern.
    EXPECT_EQ(std::get<PatternEncoder>(config->appenders[0].encoder).pattern,
              "[{d(%Y-%m-%d %H:%M:%S%.3f)} {h({l}):<5.5} {M}] {m}{n}");
    const auto& rolling = std::get<RollingFileAppenderConfig>(config->appenders[1].kind);
    EXPECT_EQ(rolling.path, "D:/Apps/Toolbox/logs/kelmo.log");
    EXPECT_TRUE(rolling.append);
    // The limit in bytes: 10 * 1024 * 1024 = 10485760.
    EXPECT_EQ(std::get<SizeTrigger>(rolling.trigger).limit, 10'485'760u);
    const auto& window = std::get<FixedWindowRoller>(rolling.roller);
    EXPECT_EQ(window.pattern, "D:/Apps/Toolbox/logs/kelmo-{}.log");
    EXPECT_EQ(window.base, 1u);
    EXPECT_EQ(window.count, 5u);
    EXPECT_EQ(config->root.level, LevelFilter::debug);
    EXPECT_EQ(config->root.appenders, (std::vector<std::string>{"stdout", "rollingfile"}));
    std::vector<std::pair<std::string, LevelFilter>> loggers;
    for (const auto& l : config->loggers) {
        // The level is optional, and value() throws when there is none, so a template logger
        // without a level fails the test.
        loggers.emplace_back(l.name, l.level.value());
        EXPECT_TRUE(l.additive);
        EXPECT_TRUE(l.appenders.empty());
    }
    // Compared as a vector, so the order of the loggers counts and not just their names and
    // levels.
    EXPECT_EQ(loggers, (std::vector<std::pair<std::string, LevelFilter>>{
                           {"libsoup", LevelFilter::info}, {"sqlite", LevelFilter::warn},
                           {"Gdk", LevelFilter::error}, {"app::backend::db", LevelFilter::warn},
                           {"app::requests", LevelFilter::warn}, {"kelmo", LevelFilter::warn}}));
}

TEST(ConfigReader, DefaultsForWhatTheFileLeavesOut) {
    // The appenders stand in the order f, c, r, which is not alphabetical; the indexes 0, 1 and 2
    // below therefore also show that the file's order is kept. There is no root section and no
    // refresh rate, and `x` has no level.
    const auto config = read_config(
        "appenders:\n  f:\n    kind: file\n    path: a.log\n  c:\n    kind: console\n    target: stderr\n"
        "    filters:\n      - kind: threshold\n        level: WARN\n"
        "  r:\n    kind: rolling_file\n    path: r.log\n    append: false\n    policy:\n"
        "      kind: compound\n      trigger: {kind: size, limit: 1000}\n"
        "      roller: {kind: fixed_window, pattern: 'r.{}', count: 2}\n"
        "loggers:\n  x:\n    additive: false\n    appenders: [f]\n");
    ASSERT_TRUE(config) << config.error();
    EXPECT_FALSE(config->refresh_rate);
    EXPECT_EQ(std::get<PatternEncoder>(config->appenders[0].encoder).pattern, "{d} {l} {t} - {m}{n}");
    EXPECT_TRUE(std::get<FileAppenderConfig>(config->appenders[0].kind).append);
    EXPECT_EQ(std::get<ConsoleAppenderConfig>(config->appenders[1].kind).target, ConsoleTarget::stderr_stream);
    // The level is written `WARN` in the text, so upper case is accepted too.
    EXPECT_EQ(config->appenders[1].thresholds, std::vector<LevelFilter>{LevelFilter::warn});
    const auto& rolling = std::get<RollingFileAppenderConfig>(config->appenders[2].kind);
    EXPECT_FALSE(rolling.append);
    EXPECT_EQ(std::get<SizeTrigger>(rolling.trigger).limit, 1000u);
    EXPECT_EQ(std::get<FixedWindowRoller>(rolling.roller).base, 0u);
    EXPECT_EQ(config->root.level, LevelFilter::debug);
    // A logger without a level stays without one after reading; unlike the root, it gets no
    // default here.
    EXPECT_FALSE(config->loggers[0].level);
    EXPECT_FALSE(config->loggers[0].additive);
    // Empty text is a valid configuration to the reader. Refusing an emptied file is left to the
    // reload, which the ConfigWatcher tests cover.
    EXPECT_TRUE(read_config(""));
}

TEST(ConfigReader, ReadsEveryKindAndOption) {
    // Builds one rolling appender, with its name also used for the log path. Doubled braces come
    // out as single ones, and the inserted texts are not scanned again, so the `{}` inside a
    // pattern reaches the YAML unchanged. The policy names no kind here, where the test above
    // writes `compound`: both forms have to be read.
    auto rolling = [](std::string_view name, std::string_view trigger, std::string_view pattern) {
        return fmt::format("  {0}:\n    kind: rolling_file\n    path: {0}.log\n    policy:\n"
                           "      trigger: {1}\n      roller: {{kind: fixed_window, pattern: '{2}', count: 3}}\n",
                           name, trigger, pattern);
    };
    const auto config = read_config(
        "appenders:\n  c:\n    kind: console\n    tty_only: true\n    encoder:\n      kind: json\n" +
        rolling("t", "{kind: time, interval: 6 hours, modulate: true, max_random_delay: 30}", "t-{}.log.gz") +
        rolling("d", "{kind: time, interval: 1 week}", "d-{}.log") +
        rolling("s", "{kind: onstartup, min_size: 1kb}", "s-{}.gz") + rolling("z", "{kind: onstartup}", "z-{}.gzip"));
    ASSERT_TRUE(config) << config.error();
    const auto& console = std::get<ConsoleAppenderConfig>(config->appenders[0].kind);
    EXPECT_TRUE(console.tty_only);
    EXPECT_EQ(console.target, ConsoleTarget::stdout_stream);
    EXPECT_TRUE(std::holds_alternative<JsonEncoder>(config->appenders[0].encoder));
    EXPECT_TRUE(std::holds_alternative<PatternEncoder>(config->appenders[1].encoder));
    // Returns a copy. Index 0 is the console appender, for which std::get would throw, so calls
    // start at 1.
    auto policy = [&](std::size_t i) { return std::get<RollingFileAppenderConfig>(config->appenders[i].kind); };
    // Held by value on purpose: policy(1) is a temporary, and a reference into its trigger would
    // dangle after this statement.
    const auto six_hours = std::get<TimeTrigger>(policy(1).trigger);
    EXPECT_EQ(six_hours.interval.count, 6u);
    EXPECT_EQ(six_hours.interval.unit, TimeUnit::hour);
    EXPECT_TRUE(six_hours.modulate);
    EXPECT_EQ(six_hours.max_random_delay, 30u);
    const auto week = std::get<TimeTrigger>(policy(2).trigger);
    EXPECT_EQ(week.interval.unit, TimeUnit::week);
    EXPECT_FALSE(week.modulate);
    EXPECT_EQ(week.max_random_delay, 0u);
    EXPECT_EQ(std::get<OnStartupTrigger>(policy(3).trigger).min_size, 1024u);
    // Without min_size the trigger gets 1 byte, while the `1kb` above is 1024.
    EXPECT_EQ(std::get<OnStartupTrigger>(policy(4).trigger).min_size, 1u);
    // Compression follows from the end of the pattern: `.log.gz` and `.gz` turn it on, `.log` and
    // also `.gzip` do not. The array starts with appender 1, hence the `i - 1` below.
    const bool gzip[] = {true, false, true, false};
    for (std::size_t i = 1; i <= 4; ++i) {
        EXPECT_EQ(std::get<FixedWindowRoller>(policy(i).roller).gzip, gzip[i - 1]) << i;
    }
}

TEST(ConfigReader, FailuresNameTheKeyOrValue) {
    // Each message quotes the offending value or field, mostly with its dotted path from the top
    // of the file. A zero refresh rate is refused like a malformed one, and an appender name is
    // checked against the defined ones even when none are defined. The last two rows differ in
    // kind: a list is valid YAML of the wrong shape, while the open bracket is no YAML at all.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"appenders:\n  a:\n    kind: foo\n", "unknown appender kind `foo`"},
        {"root:\n  level: verbose\n", "invalid level `verbose` for `root.level`"},
        {"loggers:\n  x::y:\n    level: loud\n", "invalid level `loud` for `loggers.x::y.level`"},
        {"refresh_rate: 10 sekunden\n", "invalid duration `10 sekunden` for `refresh_rate`"},
        {"refresh_rate: 0s\n", "invalid duration `0s`"},
        {"colour: true\n", "unknown field `colour`"},
        {"appenders:\n  a:\n    kind: console\n    colour: 1\n", "unknown field `colour` in `appenders.a`"},
        {"appenders:\n  a:\n    kind: console\n    target: printer\n", "invalid console target `printer`"},
        {"appenders:\n  a:\n    kind: console\n    encoder:\n      kind: xml\n", "unknown encoder kind `xml`"},
        {"appenders:\n  a:\n    kind: console\n    encoder:\n      kind: json\n      pattern: '{m}'\n",
         "unknown field `pattern` in `appenders.a.encoder`"},
        {"appenders:\n  a:\n    kind: console\n    tty_only: sometimes\n",
         "invalid value `sometimes` for `appenders.a.tty_only`"},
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
        // Stops at the first text that is wrongly accepted, because error() may be called only on
        // a failed result.
        ASSERT_FALSE(config) << yaml;
        EXPECT_NE(config.error().find(message), std::string::npos) << config.error();
    }
}

TEST(ConfigReader, RollingPolicyFailures) {
    // Fills in one trigger and one roller. A case keeps the other half valid, `{kind: delete}` or
    // a size limit of 1, so that the message can come only from the half under test.
    auto rolling = [](std::string_view trigger, std::string_view roller) {
        return fmt::format("appenders:\n  r:\n    kind: rolling_file\n    path: r.log\n    policy:\n"
                           "      trigger: {}\n      roller: {}\n", trigger, roller);
    };
    // The texts are std::string here, not views as in the test above: they are built at run time,
    // and a view would outlive the temporary it points to. A field known to another kind, such as
    // `limit` on a time trigger, is refused like an unknown one.
    const std::pair<std::string, std::string_view> cases[] = {
        {rolling("{kind: size, limit: 10 zb}", "{kind: delete}"),
         "invalid size `10 zb` for `appenders.r.policy.trigger.limit`"},
        {rolling("{kind: hourly}", "{kind: delete}"), "unknown trigger kind `hourly`"},
        {rolling("{kind: time}", "{kind: delete}"), "missing field `appenders.r.policy.trigger.interval`"},
        {rolling("{kind: time, interval: 3 fortnights}", "{kind: delete}"),
         "invalid interval `3 fortnights` for `appenders.r.policy.trigger.interval`"},
        {rolling("{kind: time, interval: 0 days}", "{kind: delete}"), "invalid interval `0 days`"},
        {rolling("{kind: time, interval: 1 day, modulate: often}", "{kind: delete}"),
         "invalid value `often` for `appenders.r.policy.trigger.modulate`"},
        {rolling("{kind: time, interval: 1 day, max_random_delay: 1 minute}", "{kind: delete}"),
         "invalid number `1 minute` for `appenders.r.policy.trigger.max_random_delay`"},
        {rolling("{kind: time, interval: 1 day, limit: 10}", "{kind: delete}"),
         "unknown field `limit` in `appenders.r.policy.trigger`"},
        {rolling("{kind: onstartup, min_size: big}", "{kind: delete}"),
         "invalid size `big` for `appenders.r.policy.trigger.min_size`"},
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
    // A set variable is replaced, an unset one stays as written instead of becoming empty. The
    // test clears the second variable first, as it might be inherited from the caller's
    // environment.
    EXPECT_EQ(expand_env("$ENV{KELMO_LOG_TEST_HOME}/logs/$ENV{KELMO_LOG_TEST_UNSET}.log"),
              "/srv/kelmo/logs/$ENV{KELMO_LOG_TEST_UNSET}.log");
    // Shows that read_config expands the path itself, so callers get the final one.
    const auto config = read_config("appenders:\n  f:\n    kind: file\n    path: $ENV{KELMO_LOG_TEST_HOME}/a.log\n");
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(std::get<FileAppenderConfig>(config->appenders[0].kind).path, "/srv/kelmo/a.log");
}

}  // namespace
}  // namespace kelmo::logging
