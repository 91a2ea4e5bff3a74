/*
 * Checks how a settings record is turned into text, in the JSON form that is stored and in the
 * one-line debug form that is logged. The two forms are compared side by side for numbers and
 * strings, since they follow different rules for exponents and escapes. A round trip through
 * parse_app_conf ties the written form to the reader. The remaining tests cover the defaults, the
 * JSON value built from a record and the lowercasing done by take_auto_update.
 */
#include "conf/app_conf_text.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "base/debug_text.hpp"
#include "conf/app_conf.hpp"
#include "conf/app_conf_reader.hpp"
#include "conf/number_text.hpp"
#include "conf/text_escape.hpp"
#include "log_capture.hpp"

namespace kelmo::conf {
namespace {

// Two spaces of indent, one member a line, and no line break after the last brace. Tests of the
// settings file compare stored content with this form byte for byte.
const char* const default_file =
    "{\n"
    "  \"auto_update\": \"silent\",\n"
    "  \"isinit\": true,\n"
    "  \"debug\": false,\n"
    "  \"cad_program\": \"\",\n"
    "  \"main_close\": \"minimizable\",\n"
    "  \"main_width\": 1440.0,\n"
    "  \"main_height\": 900.0,\n"
    "  \"min_width\": 1440.0,\n"
    "  \"min_height\": 900.0\n"
    "}";

TEST(AppConfText, DefaultsWriteTheElevenLines) {
    EXPECT_EQ(app_conf_to_text(default_app_conf()), default_file);
}

// Member names stand without quotes and strings with them, all on one line, so that a record fits
// a single log entry.
TEST(AppConfText, DefaultsDebugText) {
    EXPECT_EQ(fmt_app_conf(default_app_conf()),
              R"(AppConf { auto_update: "silent", isinit: true, debug: false, cad_program: "", )"
              R"(main_close: "minimizable", main_width: 1440.0, main_height: 900.0, )"
              R"(min_width: 1440.0, min_height: 900.0 })");
}

TEST(AppConfText, NumberLayouts) {
    struct Case {
        double value;
        const char* json;
        const char* debug;
    };
    const Case cases[] = {
        {1440.0, "1440.0", "1440.0"},
        {1920.0, "1920.0", "1920.0"},
        {0.5, "0.5", "0.5"},
        {1234.25, "1234.25", "1234.25"},
        {0.1, "0.1", "0.1"},
        {0.00001, "0.00001", "1e-5"},
        {0.0001, "0.0001", "0.0001"},
        {2.5e-5, "0.000025", "2.5e-5"},
        {1.5e-7, "1.5e-7", "1.5e-7"},
        {1e16, "1e16", "1e16"},
        {1.2345678901234568e29, "1.2345678901234568e29", "1.2345678901234568e29"},
        {9007199254740993.0, "9007199254740992.0", "9007199254740992.0"},
        {-3.0, "-3.0", "-3.0"},
        {0.0, "0.0", "0.0"},
        {-0.0, "-0.0", "-0.0"},
        {5e-324, "5e-324", "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e308", "1.7976931348623157e308"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json_number_text(c.value), c.json) << c.json;
        EXPECT_EQ(debug_number_text(c.value), c.debug) << c.debug;
    }
    // JSON has no notation for these values. The null written instead is not a number for
    // parse_app_conf, which refuses it in a number member.
    EXPECT_EQ(json_number_text(std::numeric_limits<double>::quiet_NaN()), "null");
    EXPECT_EQ(json_number_text(std::numeric_limits<double>::infinity()), "null");
}

TEST(AppConfText, StringEscapes) {
    // The zero byte is added as a char, because a string built from a literal would end at it.
    const std::string text =
        std::string("q\" b\\ \b\t\n\f\r \x01\x1f \x7f 'x' 中文 ") + '\0' + "\u0301\u00a0\u3000";
    // The JSON form escapes quotes, backslashes and control characters below 0x20, with short
    // escapes where JSON has them. The byte 0x7f and everything beyond ASCII stay as they are.
    EXPECT_EQ(json_quoted(text), "\"q\\\" b\\\\ \\b\\t\\n\\f\\r \\u0001\\u001f \x7f 'x' 中文 "
                                 "\\u0000\u0301\u00a0\u3000\"");
    // The debug form has no short escape for backspace and form feed, and it also escapes 0x7f,
    // the combining accent and the two unusual spaces, which would be hard to see in a log.
    EXPECT_EQ(base::debug_quoted(text), "\"q\\\" b\\\\ \\u{8}\\t\\n\\u{c}\\r \\u{1}\\u{1f} \\u{7f} 'x' "
                                  "中文 \\0\\u{301}\\u{a0}\\u{3000}\"");
}

TEST(AppConfText, WindowsPathWithChineseFolders) {
    auto conf = default_app_conf();
    conf.cad_program = "C:\\软件\\浩辰CAD\\gcad.exe";
    // The comma after the closing quote is part of the search, so extra characters at the end of
    // the path would fail it.
    EXPECT_NE(fmt_app_conf(conf).find(R"(cad_program: "C:\\软件\\浩辰CAD\\gcad.exe",)"),
              std::string::npos);
    EXPECT_NE(app_conf_to_text(conf).find(R"("cad_program": "C:\\软件\\浩辰CAD\\gcad.exe",)"),
              std::string::npos);
}

TEST(AppConfText, WrittenTextReadsBackEqual) {
    // Values that are easily damaged on the way: a control character, quotes, a backslash, a line
    // break, an empty string, a negative zero and very small numbers.
    const AppConf conf{"Prompt\u0001", false, true, "路径\\\"x\"\n", "", -0.0, 1e-300,
                       1.5e-7, 123456789.125};
    const auto again = parse_app_conf(app_conf_to_text(conf));
    ASSERT_TRUE(again.has_value()) << again.error().message;
    EXPECT_EQ(*again, conf);
    // Equality cannot tell -0.0 from 0.0, so the sign needs a check of its own.
    EXPECT_TRUE(std::signbit(again->main_width));
}

TEST(AppConf, EachDefaultsCallLogsConfInit) {
    testing::LogCapture capture;
    default_app_conf();
    default_app_conf();
    const testing::Line line{log::Level::info, "kelmo::conf", "conf_init"};
    // Two calls give two entries and nothing else, so the defaults are built anew on each call and
    // not kept from the first.
    EXPECT_EQ(capture.lines(), (std::vector<testing::Line>{line, line}));
}

TEST(AppConf, ValueHoldsTheNineMembers) {
    const auto value = app_conf_to_value(default_app_conf());
    // An ordered_json object compares its members in sequence, so a changed order fails as well as
    // a changed value.
    EXPECT_EQ(value, nlohmann::ordered_json::parse(R"({"auto_update":"silent","isinit":true,"debug":false,
        "cad_program":"","main_close":"minimizable","main_width":1440.0,"main_height":900.0,
        "min_width":1440.0,"min_height":900.0})"));
    // The comparison above would accept the integer 1440 for 1440.0, so the type is checked
    // separately.
    EXPECT_TRUE(value["main_width"].is_number_float());
}

// Lowercasing covers more than ASCII and may change the length: İ becomes an i followed by a
// combining dot. A Σ at the end of a word becomes ς, one standing alone σ. Text without case
// stays, and so does a byte that is not UTF-8, while the letters around it are still lowered.
TEST(AppConf, TakeAutoUpdateLowersCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"Silent", "silent"}, {"PROMPT", "prompt"}, {"disabled", "disabled"},
        {"ÀÉÎ Ωмир", "àéî ωмир"}, {"自动", "自动"}, {"SİLENT", "si\u0307lent"}, {"ΣΑΣ Σ", "σας σ"},
        {"ＳＩＬＥＮＴ", "ｓｉｌｅｎｔ"}, {"Ǆ", "ǆ"}, {"", ""}, {"SI\xffLENT", "si\xfflent"},
    };
    for (const auto& [in, out] : cases) {
        auto conf = default_app_conf();
        conf.auto_update = in;
        EXPECT_EQ(take_auto_update(std::move(conf)), out);
    }
}

}  // namespace
}  // namespace kelmo::conf
