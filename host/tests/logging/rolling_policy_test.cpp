// Rolling files under each trigger and roller, on real files, with a clock the test moves.

#include <unistd.h>

#include <map>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "logging/config_reader.hpp"
#include "logging/engine.hpp"
#include "logging/time_trigger.hpp"
#include "test_support.hpp"

namespace kelmo::logging {
namespace {

using testing::FdCapture;
using testing::gunzip;
using testing::gzip_into;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;
using time_point = std::chrono::system_clock::time_point;

using testing::local_time;

// Drives the logging engine over real files in a temporary folder, under a clock the test sets,
// and compares the whole folder with the expected one. Files from before are laid down first,
// because the engine judges them by size and last write time once it runs. The configuration is
// then built as YAML text, the engine is started from it, and records are written at chosen times.
// One test makes compression fail and checks that nothing is lost; the last asks the boundary
// calculation directly, under a time zone it sets for the process.
std::string lines(std::initializer_list<std::string_view> messages) {
    std::string out;
    for (const auto m : messages) {
        // The encoder's `{n}` comes out as CR LF, so a line takes two bytes more than its message:
        // "l1" is 4 bytes and "0123456789" is 12. The size and min_size limits in the cases count
        // on this.
        out += fmt::format("{}\r\n", m);
    }
    return out;
}

// Every file under the folder by its relative name, gzip files decompressed.
std::map<std::string, std::string> files_in(const std::filesystem::path& dir) {
    // Keyed and sorted by name, so the order in which the directory is walked does not matter to a
    // comparison.
    std::map<std::string, std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        // Folders are left out: an empty one does not show in the result, and a file in a
        // subfolder shows by its path, as "old/app-1.log.gz".
        if (entry.is_regular_file()) {
            const auto name = entry.path().lexically_relative(dir).generic_string();
            // An archive that gzip cannot read gives an empty text, so it fails against expected
            // lines instead of stopping the walk.
            out[name] = name.ends_with(".gz") ? gunzip(entry.path()) : read_file(entry.path());
        }
    }
    return out;
}

// Lays down the files an engine will find, as if last written at `written`. Names ending in ".gz"
// are really compressed, so that the engine meets true archives.
void put_files(const std::filesystem::path& dir, const std::map<std::string, std::string>& files,
               time_point written) {
    for (const auto& [name, text] : files) {
        if (name.ends_with(".gz")) {
            gzip_into(dir / name, text);
        } else {
            write_file(dir / name, text);
        }
        // This comes after the writing, which stamps the file with the real present time. A time
        // trigger compares the stamp with the test's clock in 2024, so today's date would put the
        // file in the wrong period.
        std::filesystem::last_write_time(dir / name, std::chrono::file_clock::from_sys(written));
    }
}

// One record and the time the clock shows for it. The text is a view, so it must outlive the case;
// the table uses literals.
struct Write {
    time_point at;
    std::string_view message;
};

// `app.log` rolled by `trigger` into a window of three under `archive`, base 1.
struct Case {
    std::string_view name;
    std::string_view trigger;
    std::string_view archive;
    std::vector<Write> writes;
    std::map<std::string, std::string> after;  // the whole folder
    // Empty means the engine starts in an empty folder.
    std::map<std::string, std::string> before = {};
    std::string_view options = "";  // more keys of the appender
    // False stands for a reload, in which an onstartup trigger must leave the existing file alone.
    bool program_start = true;
    time_point written = {};  // when the files before were last written; empty: at the start
};

// `options` goes in as it stands between two keys of the appender, so it must bring its own four
// spaces of indentation and its line end, as "    append: false\n" does.
std::string config_text(const std::filesystem::path& dir, std::string_view trigger,
                        std::string_view archive, std::string_view options = "") {
    // Doubled braces come out single, so the encoder's pattern reads "{m}{n}". The `{}` of the
    // archive name arrives inside an argument, which fmt does not expand. It is quoted in the
    // YAML, since bare braces would open a mapping there.
    return fmt::format(
        "appenders:\n  r:\n    kind: rolling_file\n    path: {}\n{}    encoder:\n      pattern: \"{{m}}{{n}}\"\n"
        "    policy:\n      trigger: {}\n      roller: {{kind: fixed_window, pattern: '{}', base: 1, count: 3}}\n"
        "root:\n  appenders: [r]\n",
        (dir / "app.log").string(), options, trigger, (dir / archive).string());
}

// Writes at the clock's times; the engine starts at the first write's time.
class Scenario {
public:
    // The clock given to the engine reads `now_` through `this`, so the object must stay where it
    // was made for as long as the engine lives. `now_` is set before the engine is built, since
    // the build may already ask the time.
    Scenario(const std::filesystem::path& dir, std::string_view yaml, time_point start, bool program_start = true)
        : now_(start) {
        const auto config = read_config(yaml);
        EXPECT_TRUE(config) << config.error();
        auto built = build_setup(*config, {.program_start = program_start, .clock = [this] { return now_; }});
        EXPECT_TRUE(built.problems.empty()) << dir;
        engine_ = std::make_unique<Engine>(built.setup);
    }

    // The clock moves first: a trigger that asks the time during this write must see the record's
    // own time, not that of the write before.
    void write(time_point when, std::string_view message) {
        now_ = when;
        engine_->write(log::Record{log::Level::info, "t", "t", "f.cpp", 1, when, message});
    }

private:
    // Declared before the engine, and so destroyed after it; the engine's clock reads it.
    time_point now_;
    std::unique_ptr<Engine> engine_;
};

TEST(RollingPolicy, WritesRollsAndKeeps) {
    // a Wednesday, in ISO week 18
    const auto start = local_time(2024, 5, 1, 10, 29, 50);
    // Times within the hour of the start: minutes(30, 59) is 10:30:59 on that day.
    const auto minutes = [](int minute, int second = 0) { return local_time(2024, 5, 1, 10, minute, second); };
    // The start at 10:29:50 is chosen to tell the modes apart. Fifteen minutes count from 10:29,
    // so the file rolls at 10:44 and 10:59; modulated, it rolls at 10:30 and 10:45. In the first
    // case the silence from 10:31 to 10:35:30 gives one roll, not four, so "d" lands in app-1 and
    // no empty archives appear.
    const Case cases[] = {
        {"every minute from the current minute's start; an existing file is continued",
         "{kind: time, interval: 1 minute}", "app-{}.log",
         {{minutes(29, 55), "a"}, {minutes(30), "b"}, {minutes(30, 59), "c"}, {minutes(31), "d"}, {minutes(35, 30), "e"}},
         {{"app.log", lines({"e"})}, {"app-1.log", lines({"d"})}, {"app-2.log", lines({"b", "c"})},
          {"app-3.log", lines({"old", "a"})}},
         {{"app.log", lines({"old"})}}},
        {"15 minutes, not modulated: the current minute's start plus 15",
         "{kind: time, interval: 15 minutes}", "app-{}.log",
         {{minutes(30), "a"}, {minutes(43, 59), "b"}, {minutes(44), "c"}, {minutes(58, 59), "d"}, {minutes(59), "e"}},
         {{"app.log", lines({"e"})}, {"app-1.log", lines({"c", "d"})}, {"app-2.log", lines({"a", "b"})}}},
        {"15 minutes, modulated: the quarter hours", "{kind: time, interval: 15 minutes, modulate: true}", "app-{}.log",
         {{minutes(29, 59), "a"}, {minutes(30), "b"}, {minutes(44, 59), "c"}, {minutes(45), "d"}},
         {{"app.log", lines({"d"})}, {"app-1.log", lines({"b", "c"})}, {"app-2.log", lines({"a"})}}},
        {"3 hours, modulated: 0, 3, 6 ... o'clock", "{kind: time, interval: 3 hours, modulate: true}", "app-{}.log",
         {{local_time(2024, 5, 1, 11, 59, 59), "a"}, {local_time(2024, 5, 1, 12), "b"}, {local_time(2024, 5, 1, 14, 59, 59), "c"},
          {local_time(2024, 5, 1, 15), "d"}},
         {{"app.log", lines({"d"})}, {"app-1.log", lines({"b", "c"})}, {"app-2.log", lines({"a"})}}},
        {"3 hours, not modulated", "{kind: time, interval: 3 hours}", "app-{}.log",
         {{local_time(2024, 5, 1, 12, 59, 59), "a"}, {local_time(2024, 5, 1, 13), "b"}},
         {{"app.log", lines({"b"})}, {"app-1.log", lines({"a"})}}},
        {"ten seconds as a bare number, modulated", "{kind: time, interval: 10, modulate: true}", "app-{}.log",
         {{minutes(29, 59), "a"}, {minutes(30), "b"}, {minutes(30, 9), "c"}, {minutes(30, 10), "d"}},
         {{"app.log", lines({"d"})}, {"app-1.log", lines({"b", "c"})}, {"app-2.log", lines({"a"})}}},
        {"every day at local midnight", "{kind: time, interval: 1 day}", "app-{}.log",
         {{local_time(2024, 5, 1, 23, 59, 59), "a"}, {local_time(2024, 5, 2), "b"}, {local_time(2024, 5, 2, 23, 59, 59), "c"}, {local_time(2024, 5, 3), "d"}},
         {{"app.log", lines({"d"})}, {"app-1.log", lines({"b", "c"})}, {"app-2.log", lines({"a"})}}},
        {"every week from Monday", "{kind: time, interval: 1 week}", "app-{}.log",
         {{local_time(2024, 5, 5, 23, 59, 59), "a"}, {local_time(2024, 5, 6), "b"}, {local_time(2024, 5, 12, 23, 59, 59), "c"}, {local_time(2024, 5, 13), "d"}},
         {{"app.log", lines({"d"})}, {"app-1.log", lines({"b", "c"})}, {"app-2.log", lines({"a"})}}},
        {"two weeks, modulated on the ISO week: weeks 19, 21 ...", "{kind: time, interval: 2 weeks, modulate: true}",
         "app-{}.log",
         {{local_time(2024, 5, 5, 23, 59, 59), "a"}, {local_time(2024, 5, 6), "b"}, {local_time(2024, 5, 19, 23, 59, 59), "c"}, {local_time(2024, 5, 20), "d"}},
         {{"app.log", lines({"d"})}, {"app-1.log", lines({"b", "c"})}, {"app-2.log", lines({"a"})}}},
        {"every month", "{kind: time, interval: 1 month}", "app-{}.log",
         {{local_time(2024, 5, 31, 23, 59, 59), "a"}, {local_time(2024, 6, 1), "b"}},
         {{"app.log", lines({"b"})}, {"app-1.log", lines({"a"})}}},
        {"quarters, modulated: January, April, July, October", "{kind: time, interval: 3 months, modulate: true}",
         "app-{}.log",
         {{local_time(2024, 6, 30, 23, 59, 59), "a"}, {local_time(2024, 7, 1), "b"}, {local_time(2024, 9, 30, 23, 59, 59), "c"}, {local_time(2024, 10, 1), "d"}},
         {{"app.log", lines({"d"})}, {"app-1.log", lines({"b", "c"})}, {"app-2.log", lines({"a"})}}},
        {"every year", "{kind: time, interval: 1 year}", "app-{}.log",
         {{local_time(2024, 12, 31, 23, 59, 59), "a"}, {local_time(2025, 1, 1), "b"}},
         {{"app.log", lines({"b"})}, {"app-1.log", lines({"a"})}}},
        {"a file last written in an earlier period is rolled by the first line", "{kind: time, interval: 1 day}",
         "app-{}.log", {{start, "a"}, {local_time(2024, 5, 1, 23, 59, 59), "b"}},
         {{"app.log", lines({"a", "b"})}, {"app-1.log", lines({"yesterday"})}},
         {{"app.log", lines({"yesterday"})}}, "", true, local_time(2024, 4, 30, 23)},
        {"an empty file is not archived at a boundary", "{kind: time, interval: 1 minute}", "app-{}.log",
         {{minutes(31), "a"}, {minutes(32), "b"}},
         {{"app.log", lines({"b"})}, {"app-1.log", lines({"a"})}}},
        // a delay of up to a year: the boundary itself passing unrolled is all but certain
        {"a random delay puts the boundary off", "{kind: time, interval: 1 minute, max_random_delay: 31536000}",
         "app-{}.log",
         {{minutes(29, 55), "a"}, {minutes(30), "b"}, {local_time(2025, 5, 2), "c"}},
         {{"app.log", lines({"c"})}, {"app-1.log", lines({"a", "b"})}}},
        {"onstartup archives a file of min_size at the start, once", "{kind: onstartup, min_size: 12}", "app-{}.log",
         {{start, "a"}, {start, "b"}},
         {{"app.log", lines({"a", "b"})}, {"app-1.log", lines({"0123456789"})}, {"app-2.log", lines({"older"})}},
         {{"app.log", lines({"0123456789"})}, {"app-1.log", lines({"older"})}}},
        {"onstartup continues a smaller file", "{kind: onstartup, min_size: 13}", "app-{}.log", {{start, "a"}},
         {{"app.log", lines({"0123456789", "a"})}, {"app-1.log", lines({"older"})}},
         {{"app.log", lines({"0123456789"})}, {"app-1.log", lines({"older"})}}},
        {"onstartup's default min_size leaves an empty file alone", "{kind: onstartup}", "app-{}.log", {{start, "a"}},
         {{"app.log", lines({"a"})}}, {{"app.log", ""}}},
        {"onstartup with min_size 0 archives even an empty file", "{kind: onstartup, min_size: 0}", "app-{}.log",
         {{start, "a"}}, {{"app.log", lines({"a"})}, {"app-1.log", ""}}, {{"app.log", ""}}},
        {"onstartup archives the file before append: false could empty it", "{kind: onstartup}", "app-{}.log",
         {{start, "a"}}, {{"app.log", lines({"a"})}, {"app-1.log", lines({"old"})}}, {{"app.log", lines({"old"})}},
         "    append: false\n"},
        {"onstartup: a reload is not a start", "{kind: onstartup}", "app-{}.log", {{start, "a"}},
         {{"app.log", lines({"old", "a"})}}, {{"app.log", lines({"old"})}}, "", false},
        {"gzip archives keep the window's order", "{kind: size, limit: 7}", "app-{}.log.gz",
         {{start, "l1"}, {start, "l2"}, {start, "l3"}, {start, "l4"}, {start, "l5"}, {start, "l6"}, {start, "l7"},
          {start, "l8"}},
         {{"app-1.log.gz", lines({"l7", "l8"})}, {"app-2.log.gz", lines({"l5", "l6"})},
          {"app-3.log.gz", lines({"l3", "l4"})}}},
        {"gzip archives of a time trigger, in a folder made for them", "{kind: time, interval: 1 minute}",
         "old/app-{}.log.gz", {{minutes(29, 55), "a"}, {minutes(30), "b"}},
         {{"app.log", lines({"b"})}, {"old/app-1.log.gz", lines({"a"})}}},
        {"onstartup into gzip archives moves the older ones up", "{kind: onstartup}", "app-{}.log.gz", {{start, "a"}},
         {{"app.log", lines({"a"})}, {"app-1.log.gz", lines({"old"})}, {"app-2.log.gz", lines({"older"})}},
         {{"app.log", lines({"old"})}, {"app-1.log.gz", lines({"older"})}}},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        // A default `written` means the files date from the start itself, thus from the current
        // period, and a time trigger continues them.
        put_files(dir.path(), c.before, c.written == time_point{} ? start : c.written);
        {
            // The inner block ends the engine before the folder is read, so the comparison sees
            // what a stopped engine leaves behind.
            Scenario scenario(dir.path(), config_text(dir.path(), c.trigger, c.archive, c.options), start,
                              c.program_start);
            // Times do not go back within a case. In the one with a delay, the boundary at 10:30
            // moves by at most 31536000 seconds, 365 days, to 1 May 2025, so the write of 2 May
            // rolls whatever delay was drawn.
            for (const auto& w : c.writes) {
                scenario.write(w.at, w.message);
            }
        }
        // The whole folder is compared, so a stray file fails as well as a wrong text. In the size
        // case each second 4-byte line brings the file to 8 bytes, over the limit of 7, and rolls
        // it at once: eight lines make four archives, the window of three drops l1 and l2, and no
        // app.log remains.
        EXPECT_EQ(files_in(dir.path()), c.after) << c.name;
    }
}

TEST(RollingPolicy, ARollThatCannotCompressKeepsThePlainFileAndSaysSo) {
    TempFolder dir;
    // The captured stream goes to a second folder, or its file would turn up in the comparison of
    // the first.
    TempFolder elsewhere;
    const auto start = local_time(2024, 5, 1, 10, 29, 50);
    // An older archive sits in slot 1 to show that a failed roll does not shift the window.
    put_files(dir.path(), {{"app-1.log.gz", lines({"older"})}}, start);
    // a folder where the compressed archive is written first, before it takes its place
    std::filesystem::create_directories(dir / "app-1.log.gz.part" / "x");
    Scenario scenario(dir.path(), config_text(dir.path(), "{kind: size, limit: 7}", "app-{}.log.gz"), start);
    {
        // The capture covers just the two writes and the checks on their message; standard error
        // is put back at the end of the block, while the engine lives on for the retry.
        FdCapture err(STDERR_FILENO, elsewhere / "stderr.txt");
        scenario.write(start, "l1");
        // The first line leaves the file at 4 bytes, under the limit; this one makes it 8 and sets
        // off the roll that fails.
        scenario.write(start, "l2");
        EXPECT_NE(err.text().find(fmt::format("cannot compress {}", (dir / "app.log").string())), std::string::npos)
            << err.text();
        EXPECT_NE(err.text().find("the log file is kept as it is, uncompressed"), std::string::npos) << err.text();
    }
    EXPECT_EQ(files_in(dir.path()), (std::map<std::string, std::string>{
                                        {"app.log", lines({"l1", "l2"})}, {"app-1.log.gz", lines({"older"})}}));
    // the next roll tries again
    std::filesystem::remove_all(dir / "app-1.log.gz.part");
    // The kept file already holds 8 bytes; with this line it has 12, still over the limit, so the
    // write rolls all three lines into slot 1 and moves the older archive to slot 2.
    scenario.write(start, "l3");
    EXPECT_EQ(files_in(dir.path()), (std::map<std::string, std::string>{
                                        {"app-1.log.gz", lines({"l1", "l2", "l3"})}, {"app-2.log.gz", lines({"older"})}}));
}

// The time zone belongs to the whole process and is put back at the end. The checks are EXPECT for
// that reason: an ASSERT would return before the old zone is restored.
TEST(RollingPolicy, BoundariesFollowTheLocalCalendarAcrossSummerTime) {
    const char* saved = std::getenv("TZ");
    // Copied, because setenv may change the text that getenv pointed to.
    const std::string before = saved ? saved : "";
    // central Europe without tzdata: summer time from the last Sunday of March, 2:00
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
    const Interval day{1, TimeUnit::day};
    const Interval hour{1, TimeUnit::hour};
    // the day of the change has 23 hours, and midnight stays midnight
    EXPECT_EQ(next_boundary(day, false, local_time(2024, 3, 31, 0, 30)), local_time(2024, 4, 1));
    // At 2:00 on that Sunday the clock jumps to 3:00, so adding 24 hours to midnight would give
    // 1:00 on 1 April.
    EXPECT_EQ(local_time(2024, 4, 1) - local_time(2024, 3, 31), std::chrono::hours(23));
    // the hour from 1:00 ends at 3:00 summer time, one hour later
    EXPECT_EQ(next_boundary(hour, false, local_time(2024, 3, 31, 1, 30)), local_time(2024, 3, 31, 3));
    // 1:00 is still winter time, 0:00 UTC, and 3:00 is summer time, 1:00 UTC.
    EXPECT_EQ(local_time(2024, 3, 31, 3) - local_time(2024, 3, 31, 1), std::chrono::hours(1));
    // a boundary beyond what the clock can hold never comes
    EXPECT_EQ(next_boundary({4'000'000'000u, TimeUnit::year}, false, local_time(2024, 3, 31)), time_point::max());
    // Four thousand million hours are over 450,000 years. The modulated path must notice the
    // overflow too, rather than wrap to a boundary in the past.
    EXPECT_EQ(next_boundary({4'000'000'000u, TimeUnit::hour}, true, local_time(2024, 3, 31)), time_point::max());
    // A zone that was not set is removed again rather than set to something, and tzset makes the C
    // library take up the change.
    if (saved) {
        ::setenv("TZ", before.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

}  // namespace
}  // namespace kelmo::logging
