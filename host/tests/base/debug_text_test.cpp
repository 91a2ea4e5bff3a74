// Texts and paths as debug output shows them.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "base/debug_text.hpp"

namespace kelmo::base {
namespace {

// One character of each class, as the debug text shows it alone between its quotation marks.
TEST(DebugQuoted, EscapesCombiningMarksAndWhatIsNotPrintable) {
    struct Case {
        const char* character;
        const char* shown;
    };
    const Case cases[] = {
        // controls
        {"\u0001", "\\u{1}"}, {"\u007f", "\\u{7f}"}, {"\u0085", "\\u{85}"},
        // format characters
        {"\u00ad", "\\u{ad}"}, {"\u0600", "\\u{600}"}, {"\u200b", "\\u{200b}"}, {"\u200d", "\\u{200d}"},
        {"\ufeff", "\\u{feff}"}, {"\U000e0001", "\\u{e0001}"},
        // separators other than the space
        {"\u00a0", "\\u{a0}"}, {"\u2009", "\\u{2009}"}, {"\u3000", "\\u{3000}"}, {"\u2028", "\\u{2028}"},
        {"\u2029", "\\u{2029}"}, {" ", " "},
        // private use
        {"\ue000", "\\u{e000}"}, {"\U000f0000", "\\u{f0000}"}, {"\U0010fffd", "\\u{10fffd}"},
        // unassigned, noncharacters included
        {"\u0378", "\\u{378}"}, {"\ufdd0", "\\u{fdd0}"}, {"\ufffe", "\\u{fffe}"}, {"\U0001ffff", "\\u{1ffff}"},
        {"\U000e0080", "\\u{e0080}"},
        // marks that combine with the character before them, spacing ones included
        {"\u0301", "\\u{301}"}, {"\u0981", "\\u{981}"}, {"\u0bcd", "\\u{bcd}"}, {"\u0e31", "\\u{e31}"},
        {"\u20dd", "\\u{20dd}"}, {"\ufe0f", "\\u{fe0f}"}, {"\u09be", "\\u{9be}"}, {"\u0bbe", "\\u{bbe}"},
        {"\uff9e", "\\u{ff9e}"}, {"\u0903", "\\u{903}"}, {"\u093e", "\\u{93e}"},
        // printable: letters, symbols, emoji
        {"a", "a"}, {"中", "中"}, {"é", "é"}, {"\u0e40", "\u0e40"}, {"€", "€"},
        {"\u00a9", "\u00a9"}, {"\U0001f600", "\U0001f600"}, {"'", "'"}, {"\U00020000", "\U00020000"},
    };
    for (const auto& [character, shown] : cases) {
        EXPECT_EQ(debug_quoted(character), std::string("\"") + shown + "\"") << shown;
    }
}

TEST(QuotedPath, EscapesLikeAStringLiteral) {
    const std::pair<std::string, std::string> cases[] = {
        {"/opt/kelmo/config/kelmo_log.yaml", "\"/opt/kelmo/config/kelmo_log.yaml\""},
        {"D:\\Apps\\Toolbox", "\"D:\\\\Apps\\\\Toolbox\""},
        {"/a \"b\"\n\t\r/c", "\"/a \\\"b\\\"\\n\\t\\r/c\""},
        {std::string("/x\x01\x7f", 4), "\"/x\\u{1}\\u{7f}\""},
        {"/工具箱/程序", "\"/工具箱/程序\""},
        {"/bad\xff", "\"/bad\\xFF\""},
    };
    for (const auto& [path, quoted] : cases) {
        EXPECT_EQ(quoted_path(path), quoted);
    }
}

}  // namespace
}  // namespace kelmo::base
