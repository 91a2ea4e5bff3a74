// Dates are made once per thread and format for a span of time (a millisecond, a second): each
// line must still show its own instant, in the zone and format in force for it.

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "logging/config_reader.hpp"
#include "logging/engine.hpp"
#include "logging/pattern.hpp"
#include "test_support.hpp"

namespace kelmo::logging {
namespace {

using namespace std::chrono;
using time_point = system_clock::time_point;

// 2024-05-01 13:45:07 UTC and the given nanoseconds.
time_point at(std::int64_t nanos, int second = 7) {
    return sys_days{year{2024} / 5 / 1} + hours{13} + minutes{45} + seconds{second} + nanoseconds{nanos};
}

std::string line(const Pattern& pattern, time_point time) {
    std::string out;
    pattern.format(log::Record{log::Level::info, "t", "t", "f.cpp", 1, time, "m"}, false, out);
    return out;
}

// Runs with the C library's local time set to `zone`, and puts the previous zone back.
class InZone : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* saved = std::getenv("TZ")) {
            saved_ = saved;
        }
        zone("UTC0");
    }
    void TearDown() override {
        if (saved_) {
            ::setenv("TZ", saved_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    static void zone(const char* tz) {
        ::setenv("TZ", tz, 1);
        ::tzset();
    }

private:
    std::optional<std::string> saved_;
};

using DateCache = InZone;

TEST_F(DateCache, EachLineShowsItsOwnInstant) {
    const Pattern ms("{d(%Y-%m-%d %H:%M:%S%.3f)}");
    const Pattern us("{d(%H:%M:%S%.6f)}");
    const Pattern shortest("{d(%S%.f)}");
    const Pattern utc_ms("{d(%Y-%m-%d %H:%M:%S%.3f)(utc)}");
    struct Case {
        const Pattern& pattern;
        time_point time;
        std::string expected;
    };
    const Case cases[] = {
        {ms, at(41'999'999), "2024-05-01 13:45:07.041"},
        {ms, at(42'000'000), "2024-05-01 13:45:07.042"},
        {ms, at(42'999'999), "2024-05-01 13:45:07.042"},
        {ms, at(999'999'999), "2024-05-01 13:45:07.999"},
        {ms, at(0, 8), "2024-05-01 13:45:08.000"},
        // a clock set back
        {ms, at(999'000'000), "2024-05-01 13:45:07.999"},
        {ms, sys_days{year{2024} / 5 / 2} - nanoseconds{1}, "2024-05-01 23:59:59.999"},
        {ms, sys_days{year{2024} / 5 / 2}, "2024-05-02 00:00:00.000"},
        // finer fractions change within a millisecond
        {us, at(42'000'000), "13:45:07.042000"},
        {us, at(42'001'000), "13:45:07.042001"},
        {us, at(42'001'999), "13:45:07.042001"},
        {shortest, at(42'000'000), "07.042"},
        {shortest, at(42'000'001), "07.042000001"},
        {shortest, at(0), "07"},
        // before 1970 the second and the millisecond still count down from the one after
        {utc_ms, sys_days{year{1970} / 1 / 1} - milliseconds{1}, "1969-12-31 23:59:59.999"},
        {utc_ms, sys_days{year{1970} / 1 / 1} - nanoseconds{1}, "1969-12-31 23:59:59.999"},
        {utc_ms, sys_days{year{1970} / 1 / 1}, "1970-01-01 00:00:00.000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(line(c.pattern, c.time), c.expected) << c.expected;
    }
}

TEST_F(DateCache, AChangeOfTimeZoneShowsAtTheNextLine) {
    const Pattern pattern("{d(%H:%M:%S%.3f %:z)}");
    EXPECT_EQ(line(pattern, at(42'000'000)), "13:45:07.042 +00:00");
    zone("JST-9");
    EXPECT_EQ(line(pattern, at(42'000'000)), "22:45:07.042 +09:00");
    zone("<-0330>3:30");
    EXPECT_EQ(line(pattern, at(42'500'000)), "10:15:07.042 -03:30");
    // a zone that is not local is not moved
    EXPECT_EQ(line(Pattern("{d(%H:%M:%S%.3f %:z)(utc)}"), at(42'500'000)), "13:45:07.042 +00:00");
}

TEST_F(DateCache, EveryFormatKeepsItsOwnText) {
    // more formats than a thread keeps at once, taken in turn at the same instants
    const Pattern one_line("{d(%H:%M:%S%.3f)}|{d(%d.%m.%Y)}|{d(%H:%M:%S%.3f)}|{d(%H)(utc)}");
    const Pattern formats[] = {Pattern("{d(%M:%S%.3f)}"), Pattern("{d(%Y)}"), Pattern("{d(%j)}"),
                               Pattern("{d(%S%.6f)}"), Pattern("{d(%H:%M:%S%.3f)}")};
    const std::string expected[] = {"45:07.042", "2024", "122", "07.042000", "13:45:07.042"};
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(line(one_line, at(42'000'000)), "13:45:07.042|01.05.2024|13:45:07.042|13");
        for (std::size_t i = 0; i < std::size(formats); ++i) {
            EXPECT_EQ(line(formats[i], at(42'000'000)), expected[i]) << i;
        }
    }
    zone("JST-9");
    EXPECT_EQ(line(one_line, at(43'000'000)), "22:45:07.043|01.05.2024|22:45:07.043|13");
}

TEST_F(DateCache, AReloadedPatternShowsItsOwnDate) {
    testing::TempFolder dir;
    auto setup = [&](std::string_view date) {
        const auto config = read_config(fmt::format(
            "appenders:\n  f:\n    kind: file\n    path: {}\n    encoder:\n      pattern: \"{{d({})}} {{m}}{{n}}\"\n"
            "root:\n  appenders: [f]\n",
            (dir / "out.log").string(), date));
        EXPECT_TRUE(config) << config.error();
        return build_setup(*config).setup;
    };
    Engine engine(setup("%H:%M:%S%.3f"));
    const auto write = [&](std::string_view message) {
        engine.write(log::Record{log::Level::info, "t", "t", "f.cpp", 1, at(42'000'000), message});
    };
    write("a");
    engine.replace(setup("%H:%M"));
    write("b");
    engine.replace(setup("%H:%M:%S%.3f"));
    write("c");
    EXPECT_EQ(testing::read_file(dir / "out.log"), "13:45:07.042 a\r\n13:45 b\r\n13:45:07.042 c\r\n");
}

}  // namespace
}  // namespace kelmo::logging
