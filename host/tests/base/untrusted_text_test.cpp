// What pages and servers send, as it stands in a log line: on that line alone, and not too long.
#include <gtest/gtest.h>

#include <string>

#include "base/untrusted_text.hpp"

namespace kelmo::base {
namespace {

TEST(Loggable, EscapesWhatWouldBreakTheLineAndCutsLongTexts) {
    struct Case {
        std::string text;
        std::string logged;
    };
    const Case cases[] = {
        {"C:/d/图纸 1.dxf", "C:/d/图纸 1.dxf"},
        {"a\nb\r\n[2024-01-01 00:00:00.000 ERROR kelmo] forged", "a\\nb\\r\\n[2024-01-01 00:00:00.000 ERROR kelmo] forged"},
        {"\x1b[2J\t\x7f", "\\u{1b}[2J\\t\\u{7f}"},
        {std::string("nul\0x", 5), "nul\\0x"},
        {"\xff\xfe", "\\xFF\\xFE"},
        {"line\u2028separator", "line\\u{2028}separator"},
        {"\"quoted\" \\ back", "\"quoted\" \\ back"},
        {std::string(1024, 'a'), std::string(1024, 'a')},
        {std::string(4'000'000, 'a'), std::string(1024, 'a') + "…[cut, 4000000 bytes in all]"},
        // The cut falls before a character that would not fit whole.
        {std::string(1022, 'a') + "图纸", std::string(1022, 'a') + "…[cut, 1028 bytes in all]"},
        {std::string(1020, 'a') + "\n\n\n\n\n", std::string(1020, 'a') + "\\n\\n\\n\\n…[cut, 1025 bytes in all]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(loggable(c.text), c.logged) << c.text.substr(0, 40);
    }
}

}  // namespace
}  // namespace kelmo::base
