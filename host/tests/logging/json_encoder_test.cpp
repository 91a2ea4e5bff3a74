/*
 * Encodes records as JSON and checks the line both as raw text and through a parser. The raw text
 * shows how characters are escaped and that the record stays on one line; the parsed object shows
 * the values a reader gets back. The first test covers the whole set of fields, the second the
 * placing of special characters in the message.
 */
#include <sys/prctl.h>
#include <unistd.h>

#include <ctime>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "logging/encoder.hpp"
#include "test_support.hpp"

namespace kelmo::logging {
namespace {

TEST(JsonEncoder, OneObjectPerLineWithEveryField) {
    // Built from local time, so the date and hour are the same in any zone and only the offset has
    // to be worked out.
    const auto time = testing::local_time(2024, 5, 1, 13, 45, 7) + std::chrono::microseconds(42'999);
    const auto seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    const std::string message = "say \"hi\"\\ \n\t\x01 中 \xff end";
    std::string line;
    int thread_id = 0;
    // A thread of its own gives a known name and id without renaming the test's main thread. The
    // join comes before `line` and `thread_id` are read.
    std::thread([&] {
        prctl(PR_SET_NAME, "json-writer", 0, 0, 0);
        thread_id = static_cast<int>(gettid());
        Encoder(JsonEncoder{}).encode(
            log::Record{log::Level::warn, "kelmo::conf", "kelmo::conf::cmd", "src/conf.cpp", 42, time, message},
            true, line);
    }).join();

    ASSERT_TRUE(line.ends_with("}\r\n")) << line;
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << "no colour";
    // The ordered type keeps the keys as they were written, so the comparison below checks their
    // order too.
    const auto json = nlohmann::ordered_json::parse(line);
    std::vector<std::string> keys;
    for (const auto& item : json.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"time", "message", "module_path", "file", "line", "level", "target",
                                              "thread", "thread_id", "mdc"}));
    // Seconds become minutes, and the sign is taken apart from the digits: -12600 gives -210,
    // written as -03:30.
    const auto offset = local.tm_gmtoff / 60;
    EXPECT_EQ(json["time"], fmt::format("2024-05-01T13:45:07.042999{}{:02}:{:02}", offset < 0 ? '-' : '+',
                                        std::abs(offset) / 60, std::abs(offset) % 60));
    EXPECT_EQ(json["message"], "say \"hi\"\\ \n\t\x01 中 \xef\xbf\xbd end");
    EXPECT_EQ(json["module_path"], "kelmo::conf::cmd");
    EXPECT_EQ(json["file"], "src/conf.cpp");
    EXPECT_EQ(json["line"], 42);
    EXPECT_EQ(json["level"], "WARN");
    EXPECT_EQ(json["target"], "kelmo::conf");
    EXPECT_EQ(json["thread"], "json-writer");
    EXPECT_EQ(json["thread_id"], thread_id);
    EXPECT_EQ(json["mdc"], nlohmann::json::object());
    // control characters are escaped, other text goes as it is
    EXPECT_NE(line.find(R"("message":"say \"hi\"\\ \n\t\u0001 中 )"), std::string::npos) << line;
}

TEST(JsonEncoder, EscapesAndRepairsWhereverTheCharacterStands) {
    struct Special {
        std::string text;
        std::string parsed;  // what the line's reader gets back
        std::string written;
    };
    // 0x7f is not escaped. A byte that is not valid UTF-8 becomes U+FFFD, and the two bytes of a
    // cut-off character become one U+FFFD together.
    const Special specials[] = {
        {"\"", "\"", R"(\")"},       {"\\", "\\", R"(\\)"},       {"\x1f", "\x1f", R"(\u001f)"},
        {"\n", "\n", R"(\n)"},       {"\x7f", "\x7f", "\x7f"},      {"中", "中", "中"},
        {"\xff", "\xef\xbf\xbd", "\xef\xbf\xbd"}, {"\xe4\xb8", "\xef\xbf\xbd", "\xef\xbf\xbd"},
    };
    for (const auto& s : specials) {
        // Moves the character through offsets 0 to 17 in 17 bytes of filler, so it stands on both
        // sides of the 8 and 16 byte marks, where an encoder working in blocks could miss it.
        for (std::size_t before = 0; before < 18; ++before) {
            const std::string message = std::string(before, 'a') + s.text + std::string(17 - before, 'b');
            std::string line;
            Encoder(JsonEncoder{}).encode(
                log::Record{log::Level::info, "t", "t", "f.cpp", 1, std::chrono::system_clock::now(), message},
                false, line);
            const auto context = fmt::format("{:?} after {} bytes", s.text, before);
            const auto written = R"("message":")" + std::string(before, 'a') + s.written + std::string(17 - before, 'b') + '"';
            EXPECT_NE(line.find(written), std::string::npos) << context << ": " << line;
            EXPECT_EQ(nlohmann::json::parse(line)["message"], std::string(before, 'a') + s.parsed + std::string(17 - before, 'b'))
                << context;
        }
    }
}

}  // namespace
}  // namespace kelmo::logging
