/*
 * Runs one table of byte strings through is_utf8, which judges them, and valid_utf8, which repairs
 * them, so that both are held to the same idea of well-formed text.
 */
#include <gtest/gtest.h>

#include "utf8.hpp"

namespace framework {
namespace {

TEST(Utf8, OnlyWellFormedSequencesPassAndEachOtherByteBecomesOneReplacement) {
    // U+FFFD, the replacement character, in UTF-8.
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string bytes;
        bool valid;
        std::string repaired;
    };
    // Repair goes byte by byte, not by sequence: E2 82 at the end lacks its third byte and gives
    // two replacements, not one.
    const Case cases[] = {
        {"", true, ""},
        {"plain 重量 €", true, "plain 重量 €"},
        {std::string("a\0b", 3), true, std::string("a\0b", 3)},
        {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},       // U+1F600
        {"\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"},       // U+10FFFF
        {"\xC0\xAF", false, r + r},                            // overlong "/"
        {"\xE0\x80\xAF", false, r + r + r},                    // overlong again
        {"\xED\xA0\x80", false, r + r + r},                    // a surrogate
        {"\xF4\x90\x80\x80", false, r + r + r + r},            // above U+10FFFF
        {"x\xE2\x82", false, "x" + r + r},                     // cut short
        {"\xFF" "ok", false, r + "ok"},
        {"\x80\xE2\x82\xAC", false, r + "€"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_utf8(c.bytes), c.valid) << c.bytes;
        EXPECT_EQ(valid_utf8(c.bytes), c.repaired) << c.bytes;
    }
}

}  // namespace
}  // namespace framework
