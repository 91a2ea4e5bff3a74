/*
 * Formats one fixed record through many patterns and compares the text. The helper `line` parses
 * the pattern anew on each call, so a row depends on no earlier one. Fields that vary with the
 * machine, such as the zone offset and the process id, are matched by a regular expression or
 * against the system's own answer.
 */
#include "logging/pattern.hpp"

#include <unistd.h>

#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace kelmo::logging {
namespace {

// 2024-05-01 13:45:07 local time and 42.999 ms.
std::chrono::system_clock::time_point sample_time() {
    // The 999 microseconds show that fractions are cut and not rounded: `%.3f` must give .042, not
    // .043.
    return testing::local_time(2024, 5, 1, 13, 45, 7) + std::chrono::microseconds(42'999);
}

std::string line(std::string_view pattern, log::Level level = log::Level::warn, bool colour = false,
                 std::string_view message = "conf_ser") {
    const log::Record r{level, "kelmo::conf", "kelmo::conf", "src/conf.cpp", 42, sample_time(), message};
    std::string out;
    Pattern(pattern).format(r, colour, out);
    return out;
}

constexpr std::string_view shipped = "[{d(%Y-%m-%d %H:%M:%S%.3f)} {h({l}):<5.5} {M}] {m}{n}";

struct Case {
    std::string_view pattern;
    log::Level level;
    bool colour;
    std::string message;
    std::string expected;
};

TEST(Pattern, FormatsEachCase) {
    // A width such as `<5.5` gives the least and the greatest length, counted in characters and
    // not in bytes. `{h({l}):>7.2}` cuts INFO to IN and pads it with five spaces. A `-` before the
    // widths keeps the end of the text, so `-.3` turns conf_ser into ser. A mistake in a pattern
    // prints an error in its place and the text around it still appears. 4096 is the largest width
    // taken: two letters and 4094 spaces.
    const Case cases[] = {
        {shipped, log::Level::error, false, "conf_ser", "[2024-05-01 13:45:07.042 ERROR kelmo::conf] conf_ser\r\n"},
        {shipped, log::Level::warn, false, "x", "[2024-05-01 13:45:07.042 WARN  kelmo::conf] x\r\n"},
        // colour codes count nothing and the padding stays outside them
        {shipped, log::Level::warn, true, "x", "[2024-05-01 13:45:07.042 \x1b[33mWARN\x1b[0m  kelmo::conf] x\r\n"},
        {"{h({l})}", log::Level::error, true, "", "\x1b[1;31mERROR\x1b[0m"},
        {"{h({l})}", log::Level::info, true, "", "\x1b[32mINFO\x1b[0m"},
        {"{h({l})}", log::Level::trace, true, "", "\x1b[36mTRACE\x1b[0m"},
        {"{h({l})}", log::Level::debug, true, "", "DEBUG"},
        {"{h({l}):>7.2}|", log::Level::info, true, "", "     \x1b[32mIN\x1b[0m|"},
        {"{l:*>7}|{l:<6}|{l:7}|", log::Level::warn, false, "", "***WARN|WARN  |WARN   |"},
        {"{m:.4}|{m:-.3}|{m:>-6.3}|{m:-<5}", log::Level::warn, false, "conf_ser", "conf|ser|   ser|conf_ser"},
        {"{m:0>4}|{L:0>4}", log::Level::warn, false, "7", "0007|0042"},
        // a base letter with its combining accent is one cluster
        {"{m:.1}|{m:4}|", log::Level::warn, false, "e\u0301a", "e\u0301|e\u0301a  |"},
        {"{l:中>6}", log::Level::warn, false, "", "中中WARN"},
        {"{m:-.2}", log::Level::warn, false, "中文字", "文字"},
        {"{({l} {m}):>12}", log::Level::info, false, "abc", "    INFO abc"},
        {"{t}|{M}|{f}:{L}|{target}", log::Level::info, false, "", "kelmo::conf|kelmo::conf|src/conf.cpp:42|kelmo::conf"},
        {"{d(%H:%M:%S%.6f)} {d(%.9f %3f)}", log::Level::info, false, "", "13:45:07.042999 .042999000 042"},
        {"{X(user)(anon)}[{mdc(user)}]", log::Level::info, false, "", "anon[]"},
        {"{{}}((\\{\\)\\\\", log::Level::info, false, "", "{}({)\\"},
        {"a{zz}b", log::Level::info, false, "", "a{ERROR: unknown formatter `zz`}b"},
        {"{l(x)}", log::Level::info, false, "", "{ERROR: formatter `l` takes no arguments}"},
        {"{d(%Y)(mars)}", log::Level::info, false, "", "{ERROR: invalid time zone `mars`}"},
        {"{l", log::Level::info, false, "", "{ERROR: expected `}` in pattern}"},
        {"x}y", log::Level::info, false, "", "x{ERROR: unmatched `}` in pattern}y"},
        {"{m:99999999999999999999}|{m:.4097}|{m:4096.4}", log::Level::info, false, "ab",
         "{ERROR: width above 4096 in pattern}|{ERROR: width above 4096 in pattern}|ab" + std::string(4094, ' ')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(line(c.pattern, c.level, c.colour, c.message), c.expected) << c.pattern;
    }
}

// The offset depends on the machine's zone, so it is matched by shape only. Without a format the
// date shows six digits of the fraction, and here they are fixed by the sample time.
TEST(Pattern, DefaultPatternUsesRfc3339Dates) {
    const std::regex expected(
        R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.042999[+-]\d\d:\d\d WARN kelmo::conf - conf_ser\r\n)");
    const auto text = line("{d} {l} {t} - {m}{n}");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST(Pattern, UtcDatesAndProcessFields) {
    const auto utc = line("{d(%Y-%m-%d %H:%M:%S%.3f %:z)(utc)}");
    // Only the end is compared, because the sample is a local time and its UTC hour changes with
    // the zone. The milliseconds and the zero offset do not.
    EXPECT_TRUE(utc.ends_with(".042 +00:00")) << utc;
    EXPECT_EQ(line("{P}"), std::to_string(::getpid()));
    // The pattern is formatted on the calling thread, so its own id is the one expected.
    EXPECT_EQ(line("{I}"), std::to_string(::gettid()));
}

}  // namespace
}  // namespace kelmo::logging
