#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <embedded.hpp>
#include <framework/config.hpp>

namespace framework {
namespace {

TEST(ParseConfig, EmbeddedConfigurationHoldsTheProductAndSplashWindow) {
    auto config = parse_config(kelmo::embedded::config_text());
    ASSERT_TRUE(config) << config.error().message;
    EXPECT_EQ(config->product_name, "衡锦匣");
    EXPECT_EQ(config->version, "1.2.7");
    EXPECT_EQ(config->identifier, "com.draventhal.kelmo");

    ASSERT_EQ(config->windows.size(), 1u);
    const auto& splash = config->windows[0];
    EXPECT_EQ(splash.label, "splashscreen");
    EXPECT_EQ(splash.url, "./splashscreen_cube.html");
    EXPECT_EQ(splash.width, 1200);
    EXPECT_EQ(splash.height, 820);
    EXPECT_TRUE(splash.center);
    EXPECT_FALSE(splash.decorations);
    EXPECT_FALSE(splash.resizable);
    EXPECT_TRUE(splash.skip_taskbar);
    EXPECT_TRUE(splash.always_on_top);
    EXPECT_TRUE(splash.visible);
    EXPECT_TRUE(splash.focus);
    EXPECT_TRUE(splash.minimizable);
    EXPECT_TRUE(splash.maximizable);
    EXPECT_FALSE(splash.title);
}

TEST(ParseConfig, EmbeddedConfigurationHoldsScopesSecurityTrayAndUpdater) {
    auto config = parse_config(kelmo::embedded::config_text());
    ASSERT_TRUE(config);
    EXPECT_EQ(config->scopes.shell_open, R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
    ASSERT_EQ(config->scopes.shell_commands.size(), 1u);
    EXPECT_EQ(config->scopes.shell_commands[0].name, "calc");
    EXPECT_EQ(config->scopes.shell_commands[0].program, "calc");
    EXPECT_TRUE(config->scopes.shell_commands[0].args.empty());
    ASSERT_EQ(config->scopes.http_allowed.size(), 1u);

    EXPECT_FALSE(config->security.secure_scheme);
    EXPECT_FALSE(config->security.csp);
    EXPECT_TRUE(config->security.global_script_interface);
    ASSERT_EQ(config->security.remote_access.size(), 1u);
    EXPECT_FALSE(config->security.remote_access[0].host.empty());
    EXPECT_EQ(config->security.remote_access[0].host.find('/'), std::string::npos);
    EXPECT_EQ(config->security.remote_access[0].windows, std::vector<std::string>{"report_window"});

    ASSERT_TRUE(config->tray);
    EXPECT_EQ(config->tray->icon_path, "icons/icon.png");
    EXPECT_TRUE(config->tray->icon_as_template);
    EXPECT_FALSE(config->tray->menu_on_left_click);

    EXPECT_TRUE(config->updater.active);
    EXPECT_FALSE(config->updater.dialog);
    EXPECT_EQ(config->updater.install_mode, "basicUi");
    ASSERT_EQ(config->updater.endpoints.size(), 1u);
    EXPECT_TRUE(config->updater.endpoints[0].starts_with("https://"));
    EXPECT_EQ(config->updater.public_key.size(), 152u);

    EXPECT_EQ(config->installer.short_description, "衡锦匣");
    EXPECT_EQ(config->installer.category, "Productivity");
    EXPECT_EQ(config->installer.icons.size(), 5u);
    EXPECT_EQ(config->installer.windows.digest_algorithm, "sha256");
    EXPECT_EQ(config->installer.windows.installer_language, "zh-CN");
    EXPECT_FALSE(config->installer.windows.certificate_thumbprint);
}

TEST(ParseConfig, GrantsFollowTheGroupsOperations) {
    auto config = parse_config(kelmo::embedded::config_text());
    ASSERT_TRUE(config);
    struct Case {
        const char* group;
        const char* op;
        bool granted;
    };
    for (auto c : {Case{"window", "create", true}, Case{"window", "anything", true},
                   Case{"process", "restart", true}, Case{"process", "kill", false},
                   Case{"dialog", "open", true}, Case{"clipboard", "write_text", true},
                   Case{"http", "fetch", true}, Case{"fs", "read_text_file", false},
                   Case{"no_such_group", "x", false}}) {
        EXPECT_EQ(is_granted(*config, c.group, c.op), c.granted) << c.group << "|" << c.op;
    }
}

TEST(ParseConfig, RemoteAccessTakesTheHostOfItsAddress) {
    for (auto [url, host] : {std::pair{"https://member.example.com/base/", "member.example.com"},
                             std::pair{"http://127.0.0.1:8123", "127.0.0.1"},
                             std::pair{"http://user@site.example:80/x", "site.example"},
                             std::pair{"http://[::1]:8123/", "::1"},
                             std::pair{"bare.example", ""}}) {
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
    for (const char* text : {"", "[]", "{", R"({"version":"1","identifier":"i"})",
                             R"({"productName":"p","version":"1","identifier":""})",
                             R"({"productName":"p","version":"1","identifier":"i","windows":[{"label":"a","width":"wide"}]})",
                             R"({"productName":"p","version":"1","identifier":"i","tray":{}})"}) {
        auto config = parse_config(text);
        EXPECT_FALSE(config) << text;
        if (!config) {
            EXPECT_TRUE(config.error().message.starts_with("invalid application configuration")) << text;
        }
    }
}

TEST(ParseConfig, WindowsMayRefuseMinimisingAndMaximising) {
    auto config = parse_config(R"({"productName":"p","version":"1","identifier":"i",
        "windows":[{"label":"a","minimizable":false},{"label":"b","maximizable":false}]})");
    ASSERT_TRUE(config) << config.error().message;
    EXPECT_FALSE(config->windows.at(0).minimizable);
    EXPECT_TRUE(config->windows.at(0).maximizable);
    EXPECT_TRUE(config->windows.at(1).minimizable);
    EXPECT_FALSE(config->windows.at(1).maximizable);
}

TEST(ParseConfig, MinimalTextTakesTheDefaults) {
    auto config = parse_config(R"({"productName":"p","version":"1","identifier":"i"})");
    ASSERT_TRUE(config);
    EXPECT_TRUE(config->windows.empty());
    EXPECT_TRUE(config->grants.empty());
    EXPECT_FALSE(config->tray);
    EXPECT_FALSE(config->security.secure_scheme);
}

}  // namespace
}  // namespace framework
