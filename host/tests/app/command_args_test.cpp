/*
 * Checks how a page's command name and JSON arguments become a typed command, or one exact error
 * text. parse_command picks the command by name and yields either a variant, read here with
 * std::get, or an error. The path of download_success is not checked there but in a second step,
 * take_download_path. describe_value supplies the wording for a value of the wrong type, which
 * then appears inside the "invalid type" errors.
 */
#include "app/command_args.hpp"

#include <gtest/gtest.h>

namespace kelmo::app::cmd {
namespace {

using json = nlohmann::ordered_json;

// One call that must be refused: name and args go to parse_command, and text is the whole expected
// error, also used to label the case.
struct Refusal {
    const char* name;
    json args;
    const char* text;
};

// Names must match in full, with case and blanks: "read_app_conf " is refused, and its own
// trailing blank gives the two spaces before "not found". An array as arguments counts as an
// object without the key, so it reports silent as missing.
TEST(ParseCommand, RefusalsCarryTheirExactTexts) {
    const Refusal cases[] = {
        {"READ_APP_CONF", json::object(), "command READ_APP_CONF not found"},
        {"read_app_conf ", json::object(), "command read_app_conf  not found"},
        {"read", json::object(), "command read not found"},
        {"", json::object(), "command  not found"},
        {"update_app_conf", {{"label", "main"}},
         "invalid args `data` for command `update_app_conf`: command update_app_conf missing required key data"},
        {"run_check_update", {{"hasMsg", true}},
         "invalid args `silent` for command `run_check_update`: command run_check_update missing required key silent"},
        {"run_check_update", {{"silent", "yes"}},
         "invalid args `silent` for command `run_check_update`: invalid type: string \"yes\", expected a boolean"},
        {"run_check_update", {{"silent", 1}},
         "invalid args `silent` for command `run_check_update`: invalid type: integer `1`, expected a boolean"},
        {"run_check_update", {{"silent", true}, {"hasMsg", 0.5}},
         "invalid args `hasMsg` for command `run_check_update`: invalid type: floating point `0.5`, expected a boolean"},
        // The first key decides: silent is refused before hasMsg is looked at.
        {"run_check_update", {{"silent", nullptr}, {"hasMsg", "x"}},
         "invalid args `silent` for command `run_check_update`: invalid type: null, expected a boolean"},
        {"run_check_update", json::array({true}),
         "invalid args `silent` for command `run_check_update`: command run_check_update missing required key silent"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.text);
        auto command = parse_command(c.name, c.args);
        // This has to stop the case, because the next line reads the error, which is there only
        // when parsing failed.
        ASSERT_FALSE(command.has_value());
        EXPECT_EQ(command.error(), c.text);
    }
}

// A null hasMsg is the same as none, while a null silent is refused. The misspelled has_msg is
// ignored as an unknown key, so its false must not show up in the result.
TEST(ParseCommand, HasMsgAbsentNullOrMisnamedMeansNoValue) {
    for (const json& args : {json{{"silent", true}}, json{{"silent", true}, {"hasMsg", nullptr}},
                             json{{"silent", true}, {"has_msg", false}}}) {
        SCOPED_TRACE(args.dump());
        auto command = parse_command("run_check_update", args);
        ASSERT_TRUE(command.has_value());
        const auto& check = std::get<RunCheckUpdate>(*command);
        EXPECT_TRUE(check.silent);
        EXPECT_EQ(check.has_msg, std::nullopt);
    }
    // An explicit false has to stay distinct from no value at all.
    auto command = parse_command("run_check_update", {{"silent", false}, {"hasMsg", false}});
    ASSERT_TRUE(command.has_value());
    EXPECT_FALSE(std::get<RunCheckUpdate>(*command).silent);
    EXPECT_EQ(std::get<RunCheckUpdate>(*command).has_msg, std::optional<bool>(false));
}

// download_success parses even without a path, since that key is looked at only by
// take_download_path.
TEST(ParseCommand, CommandsWithoutArgumentsIgnoreWhateverIsSent) {
    for (const json& args : {json::object(), json{{"x", 1}}, json::array({1, 2}), json(nullptr)}) {
        EXPECT_TRUE(std::holds_alternative<InitProcess>(parse_command("init_process", args).value()));
        EXPECT_TRUE(std::holds_alternative<ReadAppConf>(parse_command("read_app_conf", args).value()));
        EXPECT_TRUE(std::holds_alternative<DownloadSuccess>(parse_command("download_success", args).value()));
    }
}

// A null under data counts as present; only a missing key is refused. The content is not checked
// here either: a text for debug passes through unchanged.
TEST(ParseCommand, UpdateDataIsPassedOnAsReceivedNullIncluded) {
    for (const json& data : {json(nullptr), json{{"debug", "yes"}}, json::array()}) {
        auto command = parse_command("update_app_conf", {{"data", data}, {"label", "main"}});
        ASSERT_TRUE(command.has_value());
        EXPECT_EQ(std::get<UpdateAppConf>(*command).data, data);
    }
}

TEST(TakeDownloadPath, TakesAStringPathOnly) {
    EXPECT_EQ(take_download_path({{"path", "C:/d/x.dxf"}}), "C:/d/x.dxf");
    EXPECT_EQ(take_download_path({{"name", "x"}}).error(),
              "invalid args `path` for command `download_success`: command download_success missing required key path");
    EXPECT_EQ(take_download_path({{"path", {{"a", 1}}}}).error(),
              "invalid args `path` for command `download_success`: invalid type: map, expected a string");
}

// The fraction's ".0" keeps 2.0 apart from the integer 2, and 18446744073709551615, the largest
// unsigned 64-bit number, must not turn negative or lose digits. Sequences and maps are named
// without their content.
TEST(DescribeValue, NamesTheFoundValueLikeTheJsonReader) {
    const std::pair<json, const char*> cases[] = {
        {json("a\"b\\c\n"), "string \"a\\\"b\\\\c\\n\""},
        {json(-3), "integer `-3`"},
        {json(18446744073709551615ull), "integer `18446744073709551615`"},
        {json(2.0), "floating point `2.0`"},
        {json(false), "boolean `false`"},
        {json(nullptr), "null"},
        {json::array(), "sequence"},
        {json::object(), "map"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(describe_value(value), text);
    }
}

}  // namespace
}  // namespace kelmo::app::cmd
