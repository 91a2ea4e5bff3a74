// The application configuration compiled into the program, as the framework reads it and as its
// text holds what the framework passes over.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <framework/config.hpp>

#include "embedded.hpp"

namespace {

using framework::parse_config;

// The expected values are literals, so a change of the version, the identifier or the splash
// window in the configuration has to be made here too.
TEST(ParseConfig, EmbeddedConfigurationHoldsTheProductAndSplashWindow) {
    auto config = parse_config(kelmo::embedded::config_text());
    ASSERT_TRUE(config) << config.error().message;
    EXPECT_EQ(config->product_name, "衡锦匣");
    EXPECT_EQ(config->version, "1.2.7");
    EXPECT_EQ(config->identifier, "com.draventhal.kelmo");

    // An assertion rather than an expectation, because the next line takes element 0 and must not
    // run on an empty list.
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
    // The title is optional and has to be absent here, which is not the same as an empty title.
    EXPECT_FALSE(splash.title);
    // The splash page's blue, shown before the page has drawn.
    EXPECT_EQ(splash.background_color, (framework::Color{0x1f, 0x5f, 0xbf, 0xff}));
}

TEST(ParseConfig, EmbeddedConfigurationHoldsScopesSecurityTrayAndUpdater) {
    auto config = parse_config(kelmo::embedded::config_text());
    ASSERT_TRUE(config);
    // Compared as text; no address is matched against it. Read as a regular expression, it wants
    // one more character after the `\w+`: `mailto:ab` matches, `mailto:a` does not.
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
    EXPECT_FALSE(config->tray->menu_on_left_click);

    EXPECT_TRUE(config->updater.active);
    EXPECT_EQ(config->updater.install_mode, "basicUi");
    ASSERT_EQ(config->updater.endpoints.size(), 1u);
    EXPECT_TRUE(config->updater.endpoints[0].starts_with("https://"));
    // Only the length is compared, so another key of 152 characters passes as well.
    EXPECT_EQ(config->updater.public_key.size(), 152u);
}

// What no part of the program reads stays in the text: the tray's image and template flag, the
// framework's own update dialog, the installer's metadata.
TEST(ParseConfig, EmbeddedTextKeepsWhatTheFrameworkPassesOver) {
    // Parsed a second time as plain JSON, because parse_config's result is not where these values
    // are looked up. The object is const, so `[]` adds no key: a key read below has to be present
    // in the text.
    const auto text = nlohmann::json::parse(kelmo::embedded::config_text());
    EXPECT_EQ(text["tray"]["iconPath"], "icons/icon.png");
    EXPECT_EQ(text["tray"]["iconAsTemplate"], true);
    EXPECT_EQ(text["updater"]["dialog"], false);
    const auto& installer = text["installer"];
    EXPECT_EQ(installer["shortDescription"], "衡锦匣");
    EXPECT_EQ(installer["category"], "Productivity");
    EXPECT_EQ(installer["icons"].size(), 5u);
    EXPECT_EQ(installer["windows"]["digestAlgorithm"], "sha256");
    EXPECT_EQ(installer["windows"]["installerLanguage"], "zh-CN");
    // The key is there with an explicit null.
    EXPECT_TRUE(installer["windows"]["certificateThumbprint"].is_null());
}

TEST(ParseConfig, GrantsFollowTheGroupsOperations) {
    auto config = parse_config(kelmo::embedded::config_text());
    ASSERT_TRUE(config);
    struct Case {
        const char* group;
        const char* op;
        bool granted;
    };
    // The cases cover three kinds of grant: `window` accepts even an operation with a made-up
    // name, `process` accepts `restart` but not `kill`, and a group the configuration does not
    // know is refused rather than reported as an error.
    for (auto c : {Case{"window", "create", true}, Case{"window", "anything", true},
                   Case{"process", "restart", true}, Case{"process", "kill", false},
                   Case{"dialog", "open", true}, Case{"clipboard", "write_text", true},
                   Case{"http", "fetch", true}, Case{"fs", "read_text_file", false},
                   Case{"no_such_group", "x", false}}) {
        EXPECT_EQ(framework::is_granted(*config, c.group, c.op), c.granted) << c.group << "|" << c.op;
    }
}

}  // namespace
