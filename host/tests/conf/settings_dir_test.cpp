// The settings folder: the roaming folder joined with the embedded configuration's identifier.
#include "conf/settings_dir.hpp"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <framework/failure.hpp>
#include <gtest/gtest.h>

#include "settings_fixture.hpp"

namespace kelmo::conf {
namespace {

class SettingsDir : public testing::SettingsHome {
protected:
    void SetUp() override {
        SettingsHome::SetUp();
        if (const char* home = std::getenv("HOME")) {
            // Copied into a string, because the pointer from getenv may not outlast a later change
            // of the environment.
            saved_home_ = home;
        }
    }
    void TearDown() override {
        // An empty optional means that HOME was not set at all, which is not the same as set to an
        // empty string, so it is removed again instead of being set.
        if (saved_home_) {
            ::setenv("HOME", saved_home_->c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
        SettingsHome::TearDown();
    }

    // Sets the variable, or unsets it for nothing.
    static void set(const char* name, const char* value) {
        // Only a null pointer removes the variable. An empty string sets it to nothing, and the
        // cases below use both.
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }

private:
    std::optional<std::string> saved_home_;
};

// A variable counts only when it holds an absolute path.
TEST_F(SettingsDir, IsBelowXdgConfigHomeElseBelowHomeConfig) {
    struct Case {
        const char* xdg_config_home;
        const char* home;
        const char* folder;
    };
    const Case cases[] = {
        {"/x/config", "/h", "/x/config/com.draventhal.kelmo"},
        {nullptr, "/h", "/h/.config/com.draventhal.kelmo"},
        {"", "/h", "/h/.config/com.draventhal.kelmo"},
        {"relative/config", "/h", "/h/.config/com.draventhal.kelmo"},
    };
    for (const auto& c : cases) {
        set("XDG_CONFIG_HOME", c.xdg_config_home);
        set("HOME", c.home);
        EXPECT_EQ(app_config_dir_from_embedded_conf(), std::filesystem::path(c.folder))
            << (c.xdg_config_home ? c.xdg_config_home : "(unset)");
    }
}

TEST_F(SettingsDir, NoAbsoluteRootStopsTheProgramSayingWhy) {
    // The cast gives the list a single element type; a bare nullptr beside string literals would
    // not compile. XDG_CONFIG_HOME stays relative throughout, so the outcome rests on HOME.
    for (const char* home : {static_cast<const char*>(nullptr), "", "relative/home"}) {
        set("XDG_CONFIG_HOME", "relative/config");
        set("HOME", home);
        try {
            app_config_dir_from_embedded_conf();
            // Reached only if the call returned instead of throwing.
            ADD_FAILURE() << "expected a stop";
        } catch (const framework::Failure& failure) {
            // One message covers HOME being unset, empty and relative alike.
            EXPECT_EQ(failure.message, "no folder for the settings: neither XDG_CONFIG_HOME nor HOME is set");
        }
    }
}

}  // namespace
}  // namespace kelmo::conf
