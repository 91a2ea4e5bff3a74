/*
 * Feeds JSON texts to parse_config and checks the configuration or the error that comes back.
 * Together the cases set out which values are required, which are refused for their type or form,
 * which defaults stand in for absent keys, and how an address is reduced to the host that remote
 * access is granted to.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <framework/config.hpp>

namespace framework {
namespace {

TEST(ParseConfig, RemoteAccessTakesTheHostOfItsAddress) {
    for (auto [url, host] : {std::pair{"https://member.example.com/base/", "member.example.com"},
                             std::pair{"http://127.0.0.1:8123", "127.0.0.1"},
                             std::pair{"http://user@site.example:80/x", "site.example"},
                             std::pair{"http://[::1]:8123/", "::1"},
                             std::pair{"bare.example", ""}}) {
        // Doubled braces are fmt's way of writing one; the single pair takes the address.
        auto text = fmt::format(
            R"({{"productName":"p","version":"1","identifier":"i",
                "security":{{"remoteAccess":[{{"url":"{}","windows":["w"]}}]}}}})", url);
        auto config = parse_config(text);
        if (*host == '\0') {
            // An address that names no host would let no page in, or, read loosely, the wrong one.
            ASSERT_FALSE(config) << url;
            EXPECT_THAT(config.error().message, ::testing::HasSubstr("names no host"));
            continue;
        }
        ASSERT_TRUE(config) << config.error().message;
        EXPECT_EQ(config->security.remote_access.at(0).host, host);
    }
}

TEST(ParseConfig, RefusesBrokenTexts) {
    // In turn: no text, not an object, an unclosed object, a missing productName, an empty
    // identifier, a width and a switch of the wrong type, a colour of five digits, and a colour
    // given by name.
    for (const char* text : {"", "[]", "{", R"({"version":"1","identifier":"i"})",
                             R"({"productName":"p","version":"1","identifier":""})",
                             R"({"productName":"p","version":"1","identifier":"i","windows":[{"label":"a","width":"wide"}]})",
                             R"({"productName":"p","version":"1","identifier":"i","tray":{"menuOnLeftClick":"no"}})",
                             R"({"productName":"p","version":"1","identifier":"i","windows":[{"label":"a","backgroundColor":"#12345"}]})",
                             R"({"productName":"p","version":"1","identifier":"i","windows":[{"label":"a","backgroundColor":"blue"}]})"}) {
        auto config = parse_config(text);
        EXPECT_FALSE(config) << text;
        // A config that was wrongly accepted holds no error to read; the check above has already
        // reported it.
        if (!config) {
            EXPECT_TRUE(config.error().message.starts_with("invalid application configuration")) << text;
        }
    }
}

TEST(ParseConfig, WindowsMayRefuseMinimisingAndMaximising) {
    auto config = parse_config(R"({"productName":"p","version":"1","identifier":"i",
        "windows":[{"label":"a","minimizable":false},{"label":"b","maximizable":false}]})");
    ASSERT_TRUE(config) << config.error().message;
    // Each window sets one of the two keys, so the other must keep its default of true and not
    // follow along.
    EXPECT_FALSE(config->windows.at(0).minimizable);
    EXPECT_TRUE(config->windows.at(0).maximizable);
    EXPECT_TRUE(config->windows.at(1).minimizable);
    EXPECT_FALSE(config->windows.at(1).maximizable);
}

TEST(ParseConfig, WindowBackgroundsAreHexColours) {
    auto config = parse_config(R"({"productName":"p","version":"1","identifier":"i",
        "windows":[{"label":"a","backgroundColor":"#1f5fBF"},{"label":"b","backgroundColor":"#00ff0080"},{"label":"c"}]})");
    ASSERT_TRUE(config) << config.error().message;
    // Six digits leave the alpha at 0xff, and digits of either case are read. With eight, the last
    // two are the alpha, so "#00ff0080" ends in 0x80. Without the key there is no colour at all,
    // rather than a default one.
    EXPECT_EQ(config->windows.at(0).background_color, (Color{0x1f, 0x5f, 0xbf, 0xff}));
    EXPECT_EQ(config->windows.at(1).background_color, (Color{0x00, 0xff, 0x00, 0x80}));
    EXPECT_FALSE(config->windows.at(2).background_color);
}

// Keys the framework does not act on are passed over, whatever they hold.
TEST(ParseConfig, KeysTheFrameworkDoesNotReadArePassedOver) {
    // The number for iconPath, the text for dialog and the unknown sections must not fail the
    // parse, while menuOnLeftClick and active beside them must still be read.
    auto config = parse_config(R"({"productName":"p","version":"1","identifier":"i",
        "tray":{"iconPath":7,"menuOnLeftClick":false},"updater":{"dialog":"x","active":true},
        "installer":{"icons":{}},"somethingElse":[1]})");
    ASSERT_TRUE(config) << config.error().message;
    ASSERT_TRUE(config->tray);
    EXPECT_FALSE(config->tray->menu_on_left_click);
    EXPECT_TRUE(config->updater.active);
}

TEST(ParseConfig, MinimalTextTakesTheDefaults) {
    // These three keys are enough. Absent lists come out empty and an absent tray stays unset, so
    // callers must test it before use.
    auto config = parse_config(R"({"productName":"p","version":"1","identifier":"i"})");
    ASSERT_TRUE(config);
    EXPECT_TRUE(config->windows.empty());
    EXPECT_TRUE(config->grants.empty());
    EXPECT_FALSE(config->tray);
    EXPECT_FALSE(config->security.secure_scheme);
}

}  // namespace
}  // namespace framework
