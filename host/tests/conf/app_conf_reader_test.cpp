/*
 * Checks parse_app_conf on JSON text, both what it accepts and the exact message and position of
 * what it refuses. object_with builds a nearly complete record with one member swapped or left
 * out, so a failure can come only from that member. The refusals run as one parameterised suite
 * whose cases carry their own name, text, message and, for some, position. Accepted texts have
 * tests of their own, covering both the object and the array form. The last test covers the two
 * ways a ParseError is turned into text, with no parsing involved.
 */
#include "conf/app_conf_reader.hpp"

#include <optional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kelmo::conf {
namespace {

// The nine members with a hole where one member's text can be placed or left out.
std::string object_with(std::string_view replace_key, std::string_view member) {
    // Both views of a pair point into string literals, so building the table copies no text. The
    // keys serve only for matching; what reaches the output is the second view, which repeats the
    // key in JSON form.
    const std::pair<std::string_view, std::string_view> members[] = {
        {"auto_update", R"("auto_update": "prompt")"},
        {"isinit", R"("isinit": false)"},
        {"debug", R"("debug": true)"},
        {"cad_program", R"("cad_program": "C:\\CAD\\acad.exe")"},
        {"main_close", R"("main_close": "close")"},
        {"main_width", R"("main_width": 1920)"},
        {"main_height", R"("main_height": 1080.5)"},
        {"min_width", R"("min_width": -3)"},
        {"min_height", R"("min_height": 0)"},
    };
    // Starting with the brace lets the size tell below whether a member has been written yet.
    std::string out = "{";
    for (const auto& [key, text] : members) {
        // The replacement goes in as it stands, so it may hold two members, a stray comma or
        // something that is not JSON. An empty one drops the member. A key found nowhere in the
        // table leaves the object complete.
        const auto part = key == replace_key ? member : text;
        if (part.empty()) {
            continue;
        }
        // A size of 1 means that only the brace is there, so whichever member comes first gets no
        // comma. With auto_update left out the text starts {"isinit": false, "debug": true and has
        // no leading comma.
        out += out.size() > 1 ? ", " : "";
        out += part;
    }
    return out + "}";
}

// No member has an empty key, so nothing is replaced and all nine stay in. Cases put text before
// or after this record to show that the surroundings alone make it fail.
const std::string full = object_with("", "");

// One text that must be refused, with the error expected for it.
struct FailureCase {
    // Becomes the last part of the test's name through the lambda that ends the suite, so it must
    // be unique there and hold only letters, digits and underscores.
    std::string name;
    std::string text;
    std::string message;
    // Line and column, in that order. Left out, only the message is compared, which suits cases
    // whose column would merely count the characters that object_with puts in front.
    std::optional<std::pair<std::size_t, std::size_t>> position = std::nullopt;
};

// Test output names a case rather than dumping its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ParseFailure : public ::testing::TestWithParam<FailureCase> {};

// Compares the whole message, not a part of it, so a change of wording in the reader has to be
// made in the table as well.
TEST_P(ParseFailure, FailsWithMessage) {
    const auto& c = GetParam();
    const auto result = parse_app_conf(c.text);
    // Stops here when the text was accepted, because there is then no error to look into below.
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(result.error().message, c.message) << c.text;
    // Line and column are checked separately, so a failure shows which of the two is off.
    if (c.position) {
        EXPECT_EQ(result.error().line, c.position->first);
        EXPECT_EQ(result.error().column, c.position->second);
    }
}

// Lines count from 1 and the column is that of the last character taken in. Empty text gives
// column 0, and {} fails at 2, its closing brace. In {"debug":true,"debug" the second key ends at
// column 21, so a duplicate is reported before its value is read. In {"isinit": 1, broken the 1
// stands at column 12, and the wrong type is reported without reaching the bad text after it.
// After a line break the count starts again: the 5 on the second line is at 18.
INSTANTIATE_TEST_SUITE_P(
    Record, ParseFailure,
    ::testing::Values(
        FailureCase{"empty", "", "EOF while parsing a value", {{1, 0}}},
        FailureCase{"white_space_only", " \t\r\n", "EOF while parsing a value"},
        FailureCase{"empty_object", "{}", "missing field `auto_update`", {{1, 2}}},
        FailureCase{"lacks_min_height", object_with("min_height", ""), "missing field `min_height`"},
        FailureCase{"lacks_debug_and_min_height",
                    R"({"auto_update":"silent","isinit":true,"cad_program":"","main_close":"",)"
                    R"("main_width":1,"main_height":1,"min_width":1})",
                    "missing field `debug`"},
        FailureCase{"key_differs_in_case", object_with("auto_update", R"("Auto_Update": "x")"),
                    "missing field `auto_update`"},
        FailureCase{"duplicate_with_same_value",
                    object_with("debug", R"("debug": true, "debug": true)"),
                    "duplicate field `debug`"},
        FailureCase{"duplicate_found_before_its_value", R"({"debug":true,"debug")",
                    "duplicate field `debug`", {{1, 21}}},
        FailureCase{"number_as_string", object_with("main_width", R"("main_width": "1920")"),
                    "invalid type: string \"1920\", expected f64"},
        FailureCase{"boolean_as_integer", object_with("isinit", R"("isinit": 1)"),
                    "invalid type: integer `1`, expected a boolean"},
        FailureCase{"boolean_as_float", object_with("isinit", R"("isinit": 1.5)"),
                    "invalid type: floating point `1.5`, expected a boolean"},
        FailureCase{"string_as_null", object_with("cad_program", R"("cad_program": null)"),
                    "invalid type: null, expected a string"},
        FailureCase{"string_as_boolean", object_with("cad_program", R"("cad_program": false)"),
                    "invalid type: boolean `false`, expected a string"},
        FailureCase{"string_as_map", object_with("main_close", R"("main_close": {"a": 1})"),
                    "invalid type: map, expected a string"},
        FailureCase{"number_as_sequence", object_with("min_width", R"("min_width": [1])"),
                    "invalid type: sequence, expected f64"},
        FailureCase{"number_out_of_range", object_with("main_width", R"("main_width": 1e400)"),
                    "number out of range"},
        FailureCase{"type_failure_stops_reading", R"({"isinit": 1, broken)",
                    "invalid type: integer `1`, expected a boolean", {{1, 12}}},
        FailureCase{"position_on_second_line", "{\n  \"auto_update\": 5",
                    "invalid type: integer `5`, expected a string", {{2, 18}}},
        FailureCase{"top_level_string", R"("abc")",
                    "invalid type: string \"abc\", expected struct AppConf"},
        FailureCase{"top_level_number", "-12", "invalid type: integer `-12`, expected struct AppConf"},
        FailureCase{"top_level_true", "true", "invalid type: boolean `true`, expected struct AppConf"},
        FailureCase{"top_level_null", "null", "invalid type: null, expected struct AppConf"},
        FailureCase{"eight_values", R"(["prompt", true, false, "", "close", 1, 2, 3])",
                    "invalid length 8, expected struct AppConf with 9 elements"},
        FailureCase{"empty_array", "[]", "invalid length 0, expected struct AppConf with 9 elements"},
        FailureCase{"tenth_value", R"(["prompt", true, false, "", "close", 1, 2, 3, 4, 5])",
                    "trailing characters"},
        FailureCase{"array_trailing_comma", R"(["prompt", true, false, "", "close", 1, 2, 3, 4,])",
                    "trailing comma"},
        FailureCase{"array_wrong_type", R"(["prompt", "yes"])",
                    "invalid type: string \"yes\", expected a boolean"},
        FailureCase{"array_missing_comma", R"(["prompt" true])", "expected `,` or `]`"},
        FailureCase{"byte_order_mark", "\xEF\xBB\xBF" + full, "expected value", {{1, 1}}},
        FailureCase{"letter_after_record", full + "\nx", "trailing characters"},
        FailureCase{"second_object", full + "{}", "trailing characters"},
        FailureCase{"object_trailing_comma", object_with("min_height", R"("min_height": 0,)"),
                    "trailing comma"},
        FailureCase{"missing_comma", R"({"debug": true "isinit": true})", "expected `,` or `}`"},
        FailureCase{"missing_colon", R"({"debug" true})", "expected `:`"},
        FailureCase{"key_not_string", R"({debug: true})", "key must be a string"},
        FailureCase{"single_quotes", R"({'debug': true})", "key must be a string"},
        FailureCase{"comment", R"({/* c */ "debug": true})", "key must be a string"},
        FailureCase{"unclosed_object", R"({"debug": true)", "EOF while parsing an object"},
        FailureCase{"unclosed_string", R"({"debug)", "EOF while parsing a string"},
        FailureCase{"misspelled_true", R"({"debug": ture})", "expected ident"},
        FailureCase{"nan", R"({"main_width": NaN})", "expected value"},
        FailureCase{"leading_zero", R"({"main_width": 01})", "invalid number"},
        FailureCase{"fraction_without_digits", R"({"main_width": 1.})", "invalid number"},
        FailureCase{"raw_tab_in_string", "{\"cad_program\": \"a\tb\"}",
                    "control character (\\u0000-\\u001F) found while parsing a string"},
        FailureCase{"invalid_escape", R"({"cad_program": "\x"})", "invalid escape"},
        FailureCase{"lone_surrogate", R"({"cad_program": "\ud800"})",
                    "lone leading surrogate in hex escape"},
        FailureCase{"unpaired_surrogates", R"({"cad_program": "\ud800\u0041"})",
                    "invalid unicode code point"},
        FailureCase{"invalid_utf8_in_string", "{\"cad_program\": \"\xC3\x28\"}",
                    "invalid unicode code point"},
        FailureCase{"skipped_value_missing_element", R"({"x": [1,,2]})", "expected value"},
        FailureCase{"skipped_value_missing_comma", R"({"x": [1 2]})", "expected `,` or `]`"},
        FailureCase{"skipped_value_trailing_comma", R"({"x": {"a": 1,}})", "trailing comma"},
        FailureCase{"skipped_value_missing_colon", R"({"x": {"a" 1}})", "expected `:`"},
        FailureCase{"skipped_value_unclosed", R"({"x": [[[)", "EOF while parsing a list"}),
    [](const auto& info) { return info.param.name; });

// The key x is unknown and comes twice, once with a nested value and once with a number. Neither
// use is an error, whereas a known key given twice is refused. White space after the closing brace
// is accepted too.
TEST(ParseAppConf, ReadsObjectInAnyOrderWithFurtherKeys) {
    const auto conf = parse_app_conf(
        R"({"min_height":4,"x":{"y":[1,{"z":null}],"w":"\u005f"},"main_close":"close",)"
        R"("main_height":2,"cad_program":"D:\\\u8f6f\u4ef6\\cad.exe","debug":true,"x":7,)"
        R"("isinit":false,"main_width":1920,"min_width":-3,"auto_update":"prompt"}  )"
        "\r\n\t ");
    ASSERT_TRUE(conf.has_value()) << conf.error().message;
    EXPECT_EQ(*conf, (AppConf{"prompt", false, true, "D:\\软件\\cad.exe", "close", 1920.0, 2.0,
                              -3.0, 4.0}));
}

TEST(ParseAppConf, EscapedKeyMatchesItsMember) {
    const auto conf = parse_app_conf(object_with("auto_update", R"("auto\u005fupdate": "x")"));
    ASSERT_TRUE(conf.has_value());
    EXPECT_EQ(conf->auto_update, "x");
}

// Without keys the position decides: the values follow the order of the members in AppConf, and
// all nine are needed. Eight or ten of them are refused in the suite above.
TEST(ParseAppConf, ReadsArrayForm) {
    const auto conf = parse_app_conf(R"(["prompt", true, false, "", "close", 1, 2, 3, 4])");
    ASSERT_TRUE(conf.has_value());
    EXPECT_EQ(*conf, (AppConf{"prompt", true, false, "", "close", 1.0, 2.0, 3.0, 4.0}));
}

// An integer too long for 64 bits is rounded to a double instead of failing. The two ends of the
// range differ: 1e-400 is too small and becomes 0.0, while 1e400 is refused as out of range. Since
// 0.0 and -0.0 compare equal, the sign of a negative zero is checked with signbit in the round
// trip of the written text.
TEST(ParseAppConf, NumbersTakeNearestDouble) {
    const std::pair<std::string_view, double> cases[] = {
        {"1920", 1920.0},
        {"-3", -3.0},
        {"123456789012345678901234567890", 1.2345678901234568e29},
        {"1e-400", 0.0},
        {"2.5E+3", 2500.0},
        {"-0.0", -0.0},
    };
    for (const auto& [text, expected] : cases) {
        // The number is placed as text, so the reader meets exactly these digits and not a form
        // that C++ has already rounded.
        const auto conf = parse_app_conf(object_with("main_width", fmt::format(R"("main_width": {})", text)));
        ASSERT_TRUE(conf.has_value()) << text;
        EXPECT_EQ(conf->main_width, expected) << text;
    }
}

// Unknown values are skipped, but their brackets must still be matched. One function call per
// level would take 200000 stack frames here, enough to threaten the stack, so the reader has to
// track its depth in another way.
TEST(ParseAppConf, SkipsDeepNestingWithoutRecursion) {
    const std::size_t depth = 200000;
    const auto nested = std::string(depth, '[') + std::string(depth, ']');
    // The replacement keeps debug and adds the unknown key deep beside it, so the record is still
    // complete and must be accepted.
    const auto conf = parse_app_conf(object_with("debug", R"("debug": false, "deep": )" + nested));
    ASSERT_TRUE(conf.has_value()) << conf.error().message;

    // An object needs a key after its brace, so the second brace already breaks the rule. The
    // result must be an ordinary error, however many braces follow.
    const auto broken = std::string(depth, '{') ;
    EXPECT_FALSE(parse_app_conf(object_with("debug", R"("debug": false, "deep": )" + broken)));
}

// The short form adds the position to the plain message and leaves quotes alone. The detailed form
// puts the message in quotes, so the quotes inside it gain a backslash. The settings file tests
// show both in log lines: the short one after conf_amend_parse, the detailed one after "error
// parsing AppConf".
TEST(ParseAppConf, ErrorForms) {
    const ParseError e{"invalid type: string \"1920\", expected f64", 1, 20};
    EXPECT_EQ(short_form(e), "invalid type: string \"1920\", expected f64 at line 1 column 20");
    EXPECT_EQ(detailed_form(e),
              R"(Error("invalid type: string \"1920\", expected f64", line: 1, column: 20))");
}

}  // namespace
}  // namespace kelmo::conf
