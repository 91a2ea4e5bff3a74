/*
 * Takes the logging engine from YAML text to the bytes its appenders write. A test puts its
 * configuration together from small text helpers, builds an engine through read_config and
 * build_setup, sends records with emit and reads back the files in its own temporary folder. File
 * contents are compared whole, CRLF included, except in the threaded test, where the order of
 * lines is not fixed. The console test uses an appender directly, on a pipe and on a
 * pseudo-terminal.
 */
#include "logging/engine.hpp"

#include <fcntl.h>
#include <pty.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "logging/appender.hpp"
#include "logging/config_reader.hpp"
#include "test_support.hpp"

namespace kelmo::logging {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// An appender that is left out counts as a failure here, so the test that expects one calls
// build_setup itself. The checks are EXPECT because gtest's ASSERT needs a function returning
// void.
std::shared_ptr<Engine> engine_for(const std::string& yaml) {
    const auto config = read_config(yaml);
    EXPECT_TRUE(config) << config.error();
    auto built = build_setup(*config);
    EXPECT_TRUE(built.problems.empty());
    return std::make_shared<Engine>(built.setup);
}

// The target also serves as the module path. The time is the current one, so patterns compared
// with exact text must not show a date.
void emit(Engine& engine, log::Level level, std::string_view target, std::string_view message = "m") {
    engine.write(log::Record{level, target, target, "f.cpp", 1, std::chrono::system_clock::now(), message});
}

// Returns one entry of the `appenders:` map, ending in a newline. A caller can add keys to the
// same appender by appending lines indented by four spaces, as `filters:` and `append: false` are
// below.
std::string file_appender(std::string_view name, const std::filesystem::path& path,
                          std::string_view pattern = "{l} {t}{n}") {
    return fmt::format("  {}:\n    kind: file\n    path: {}\n    encoder:\n      pattern: \"{}\"\n", name,
                       path.string(), pattern);
}

// Loggers match by whole `::` segments. `foo::bar::deep` takes trace from `foo::bar`,
// `foo::bar_baz` falls back to `foo` and its warn, and `foobar` matches no logger and gets the
// root's info. `inherit::child` is configured without a level and takes the root's too.
TEST(Engine, DeepestConfiguredLoggerDecidesTheLevel) {
    TempFolder dir;
    auto engine = engine_for("appenders:\n" + file_appender("out", dir / "out.log") +
                             "root:\n  level: info\n  appenders: [out]\n"
                             "loggers:\n"
                             "  foo:\n    level: warn\n"
                             "  foo::bar:\n    level: TRACE\n"
                             "  foo::quiet:\n    level: off\n"
                             "  inherit::child: {}\n"
                             "  app::backend::db:\n    level: error\n");
    struct Case {
        std::string_view target;
        log::Level level;
        bool written;
    };
    const Case cases[] = {
        {"other", log::Level::info, true},           {"other", log::Level::debug, false},
        {"", log::Level::info, true},                {"foo", log::Level::warn, true},
        {"foo", log::Level::info, false},            {"foo::baz", log::Level::info, false},
        {"foo::bar", log::Level::trace, true},       {"foo::bar::deep", log::Level::debug, true},
        {"foo::bar_baz", log::Level::info, false},   {"foobar", log::Level::info, true},
        {"foo::quiet", log::Level::error, false},    {"inherit::child", log::Level::info, true},
        {"inherit::child::x", log::Level::debug, false}, {"app::backend::db", log::Level::warn, false},
        {"app::backend", log::Level::warn, true},
    };
    std::string expected;
    for (const auto& c : cases) {
        // Refused records are written as well: write has to filter by itself, in agreement with
        // enabled, or the file would hold extra lines.
        EXPECT_EQ(engine->enabled(c.level, c.target), c.written) << c.target;
        emit(*engine, c.level, c.target);
        if (c.written) {
            expected += fmt::format("{} {}\r\n", level_name(c.level), c.target);
        }
    }
    EXPECT_EQ(read_file(dir / "out.log"), expected);
}

TEST(Engine, EachSetupAnswersForItsOwnTargetsOnTheSameThread) {
    auto setup = [](std::string_view foo_level) {
        const auto config = read_config(fmt::format("root:\n  level: info\nloggers:\n  foo:\n    level: {}\n", foo_level));
        EXPECT_TRUE(config) << config.error();
        return build_setup(*config).setup;
    };
    const auto quiet = setup("warn");
    const auto loud = setup("trace");
    // more targets than a thread remembers, one longer than it remembers by name
    const std::string targets[] = {"foo", "foo::a", "foo::b", "foo::c", "bar", "foo::" + std::string(60, 'd')};
    // `bar` is the one target outside `foo` and keeps the root's info in both setups. The others
    // are refused both levels at warn and pass both at trace.
    auto check = [](const Engine& engine, const std::string& target, bool foo_loud) {
        const bool foo = target != "bar";
        EXPECT_EQ(engine.enabled(log::Level::info, target), !foo || foo_loud) << target;
        EXPECT_EQ(engine.enabled(log::Level::debug, target), foo && foo_loud) << target;
    };
    Engine a(quiet);
    Engine b(loud);
    // Both engines are asked about the same target back to back on one thread, so an answer
    // remembered by target alone would be wrong for one of them.
    for (int pass = 0; pass < 3; ++pass) {
        for (const auto& target : targets) {
            check(a, target, false);
            check(b, target, true);
        }
    }
    // a setup swapped in answers at once, on a thread that asked the old one
    for (const auto& target : targets) {
        a.replace(loud);
        check(a, target, true);
        a.replace(quiet);
        check(a, target, false);
    }
}

// The filter lines follow b's entry and so apply to b alone. `both` has its own appender and still
// reaches the root's a, while `alone` stops at b because it is not additive.
TEST(Engine, AdditivityAndThresholds) {
    TempFolder dir;
    auto engine = engine_for("appenders:\n" + file_appender("a", dir / "a.log") +
                             file_appender("b", dir / "b.log") +
                             "    filters:\n      - kind: threshold\n        level: warn\n"
                             "root:\n  level: trace\n  appenders: [a]\n"
                             "loggers:\n"
                             "  alone:\n    additive: false\n    appenders: [b]\n"
                             "  both:\n    appenders: [b]\n");
    emit(*engine, log::Level::info, "root_line");
    emit(*engine, log::Level::error, "alone");
    emit(*engine, log::Level::info, "alone::child");  // refused by b's threshold
    emit(*engine, log::Level::warn, "both::x");
    emit(*engine, log::Level::debug, "both");
    EXPECT_EQ(read_file(dir / "a.log"), "INFO root_line\r\nWARN both::x\r\nDEBUG both\r\n");
    EXPECT_EQ(read_file(dir / "b.log"), "ERROR alone\r\nWARN both::x\r\n");
}

TEST(Engine, OutputThatCannotOpenIsLeftOut) {
    TempFolder dir;
    // A regular file cannot act as a parent folder, so opening blocked/x.log fails whatever rights
    // the test has.
    write_file(dir / "blocked", "a file where a folder should be");
    const auto config = read_config("appenders:\n" + file_appender("bad", dir / "blocked" / "x.log") +
                                    file_appender("good", dir / "good.log") +
                                    "root:\n  appenders: [bad, good]\n");
    ASSERT_TRUE(config) << config.error();
    auto built = build_setup(*config);
    ASSERT_EQ(built.problems.size(), 1u);
    EXPECT_NE(built.problems[0].find("appender `bad` left out"), std::string::npos) << built.problems[0];
    Engine engine(built.setup);
    emit(engine, log::Level::info, "t");
    EXPECT_EQ(read_file(dir / "good.log"), "INFO t\r\n");
}

TEST(Engine, FileAppendOrTruncate) {
    TempFolder dir;
    write_file(dir / "kept.log", "old\r\n");
    write_file(dir / "fresh.log", "old\r\n");
    // `append: false` lands under `f`, the entry just before it. `k` sets nothing and shows the
    // default, which is to append.
    auto engine = engine_for("appenders:\n" + file_appender("k", dir / "kept.log") +
                             file_appender("f", dir / "fresh.log") + "    append: false\n" +
                             "root:\n  appenders: [k, f]\n");
    emit(*engine, log::Level::info, "t");
    EXPECT_EQ(read_file(dir / "kept.log"), "old\r\nINFO t\r\n");
    EXPECT_EQ(read_file(dir / "fresh.log"), "INFO t\r\n");
}

// `roller` holds whole lines and must end in a newline, because `root:` follows it directly. Its
// `{}` survives as part of an argument, while literal braces in the format string are doubled.
std::string rolling_config(const TempFolder& dir, std::string_view limit, std::string_view roller) {
    return fmt::format(
        "appenders:\n  r:\n    kind: rolling_file\n    path: {}\n    encoder:\n      pattern: \"{{m}}{{n}}\"\n"
        "    policy:\n      trigger:\n        kind: size\n        limit: {}\n      roller:\n{}"
        "root:\n  appenders: [r]\n",
        (dir / "logs" / "app.log").string(), limit, roller);
}

// Both ends are included. Up to 99 each line takes 9 bytes, 7 characters and CRLF, which the size
// limits below rely on.
std::string lines(int from, int to) {
    std::string out;
    for (int i = from; i <= to; ++i) {
        out += fmt::format("line-{:02}\r\n", i);
    }
    return out;
}

TEST(Engine, FixedWindowRollKeepsTheNewestArchives) {
    TempFolder dir;
    // a reopened file counts what is already on disk: 15 bytes plus one 9-byte line pass 20
    write_file(dir / "logs" / "app.log", "fifteen bytes\r\n");
    auto engine = engine_for(rolling_config(
        dir, "20 b",
        fmt::format("        kind: fixed_window\n        pattern: \"{}\"\n        base: 1\n        count: 3\n",
                    (dir / "old" / "app-{}.log").string())));
    // 24 bytes pass the limit, so the file rolls right after this write and is not there again
    // until the next one.
    emit(*engine, log::Level::info, "t", "line-00");
    EXPECT_FALSE(std::filesystem::exists(dir / "logs" / "app.log"));
    EXPECT_EQ(read_file(dir / "old" / "app-1.log"), "fifteen bytes\r\nline-00\r\n");
    // three 9-byte lines pass 20 bytes: each third line rolls, and stays in its archive
    for (int i = 1; i <= 12; ++i) {
        emit(*engine, log::Level::info, "t", fmt::format("line-{:02}", i));
    }
    emit(*engine, log::Level::info, "t", "line-13");
    EXPECT_EQ(read_file(dir / "logs" / "app.log"), lines(13, 13));
    EXPECT_EQ(read_file(dir / "old" / "app-1.log"), lines(10, 12));
    EXPECT_EQ(read_file(dir / "old" / "app-2.log"), lines(7, 9));
    EXPECT_EQ(read_file(dir / "old" / "app-3.log"), lines(4, 6));
    EXPECT_FALSE(std::filesystem::exists(dir / "old" / "app-4.log"));
    EXPECT_FALSE(std::filesystem::exists(dir / "old" / "app-0.log"));
}

// A window of zero archives has to act like the delete roller. The limit has no unit and counts
// bytes: 9 stays within 10 and 18 passes it, so the second line removes the file and the third
// starts a new one.
TEST(Engine, DeletingRollers) {
    for (const std::string& roller : {std::string("        kind: delete\n"),
                                     std::string("        kind: fixed_window\n        pattern: \"x-{}\"\n"
                                                 "        count: 0\n")}) {
        TempFolder dir;
        auto engine = engine_for(rolling_config(dir, "10", roller));
        emit(*engine, log::Level::info, "t", "line-01");
        emit(*engine, log::Level::info, "t", "line-02");
        EXPECT_FALSE(std::filesystem::exists(dir / "logs" / "app.log")) << roller;
        emit(*engine, log::Level::info, "t", "line-03");
        EXPECT_EQ(read_file(dir / "logs" / "app.log"), lines(3, 3)) << roller;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "logs"), std::filesystem::directory_iterator{}), 1) << roller;
    }
}

TEST(Engine, ManyThreadsWriteWholeLines) {
    TempFolder dir;
    // A line takes at most 118 bytes, so 12000 lines fill fewer than 100 archives of 16kb. The
    // count of 200 keeps the window from dropping any, which the last comparison needs.
    auto engine = engine_for(
        "appenders:\n" + file_appender("f", dir / "all.log", "{T} {m}{n}") +
        fmt::format("  r:\n    kind: rolling_file\n    path: {}\n    encoder:\n      pattern: \"{{T}} {{m}}{{n}}\"\n"
                    "    policy:\n      trigger: {{kind: size, limit: 16kb}}\n"
                    "      roller: {{kind: fixed_window, pattern: '{}', count: 200}}\n",
                    (dir / "r.log").string(), (dir / "r-{}.log").string()) +
        "root:\n  appenders: [f, r]\n");
    constexpr int threads = 8;
    constexpr int per_thread = 1500;
    const std::string payload(100, 'x');
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            const auto name = fmt::format("worker-{}", t);
            // Linux keeps 15 characters of a thread name and these take 8. Set before the first
            // write, it shows in `{T}` on each line.
            prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
            for (int i = 0; i < per_thread; ++i) {
                emit(*engine, log::Level::info, "t", fmt::format("{}-{} {}", t, i, payload));
            }
        });
    }
    for (auto& w : workers) {
        w.join();
    }
    // The worker's number stands in both the thread name and the message, so a mismatch would mean
    // two records mixed in one line.
    const std::regex whole(R"(worker-(\d) (\d)-(\d+) x{100})");
    auto check = [&](const std::string& text, std::set<std::string>& seen) {
        std::size_t start = 0;
        for (auto end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
            const auto one = text.substr(start, end - start);
            std::smatch m;
            ASSERT_TRUE(std::regex_match(one, m, whole)) << one;
            EXPECT_EQ(m[1], m[2]);
            seen.insert(one);
            start = end + 2;
        }
        EXPECT_EQ(start, text.size());
    };
    std::set<std::string> in_file, in_rolled;
    check(read_file(dir / "all.log"), in_file);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        if (entry.path().filename().string().starts_with("r")) {
            check(read_file(entry.path()), in_rolled);
        }
    }
    // Thread and index make each message unique, so a full set of 8 * 1500 = 12000 means no line
    // was lost.
    EXPECT_EQ(in_file.size(), static_cast<std::size_t>(threads * per_thread));
    EXPECT_EQ(in_rolled, in_file);
}

// Appends one record and returns what arrives at the other end. The read end is made non-blocking
// because with nothing written a blocking read would wait on the open pipe; here read gives -1 and
// the result is empty.
std::string console_output(int write_end, int read_end, bool tty_only = false) {
    auto console = console_appender(write_end, Encoder(PatternEncoder{"{h({l})} {m}"}), tty_only);
    console->append(log::Record{log::Level::warn, "t", "t", "f", 1, std::chrono::system_clock::now(), "hi"});
    ::fcntl(read_end, F_SETFL, ::fcntl(read_end, F_GETFL) | O_NONBLOCK);
    char buffer[64] = {};
    const auto n = ::read(read_end, buffer, sizeof buffer);
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

TEST(ConsoleAppender, ColourOnlyOnATerminalAndTtyOnlyNothingElsewhere) {
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    EXPECT_EQ(console_output(pipe_ends[1], pipe_ends[0]), "WARN hi");
    EXPECT_EQ(console_output(pipe_ends[1], pipe_ends[0], true), "");
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);

    // What is written to the terminal end can be read from the controller. The pattern has no line
    // end, so the terminal's newline translation has nothing to change.
    int controller = -1;
    int terminal = -1;
    ASSERT_EQ(::openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(console_output(terminal, controller), "\x1b[33mWARN\x1b[0m hi");
    EXPECT_EQ(console_output(terminal, controller, true), "\x1b[33mWARN\x1b[0m hi");
    ::close(controller);
    ::close(terminal);
}

}  // namespace
}  // namespace kelmo::logging
