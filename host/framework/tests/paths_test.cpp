/*
 * Checks how the config, data and home folders follow from environment variables. Each test
 * changes them through a local ScopedEnv, whose destructor puts them back even when a check fails,
 * so no test sees another's values.
 */
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <framework/paths.hpp>

namespace framework {
namespace {

// Sets or clears environment variables for one test and puts them back afterwards.
class ScopedEnv {
public:
    void set(const char* name, const char* value) {
        // Only the first change of a name saves its value, so the repeated sets in the loop below
        // still restore the original. nullopt records that the variable was unset, which the
        // destructor must tell apart from set.
        if (!saved_.contains(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() {
        for (auto& [name, value] : saved_) {
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(Paths, XdgVariablesWinOverHome) {
    ScopedEnv env;
    env.set("HOME", "/home/u");
    env.set("XDG_CONFIG_HOME", "/cfg");
    env.set("XDG_DATA_HOME", "/data");
    EXPECT_EQ(roaming_data_dir().value(), "/cfg");
    EXPECT_EQ(local_data_dir().value(), "/data");
}

TEST(Paths, HomeServesWhenXdgVariablesAreMissingEmptyOrRelative) {
    ScopedEnv env;
    env.set("HOME", "/home/u");
    // A relative path is passed over like a missing one, as the XDG specification asks.
    for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        env.set("XDG_CONFIG_HOME", xdg);
        env.set("XDG_DATA_HOME", xdg);
        EXPECT_EQ(roaming_data_dir().value(), "/home/u/.config");
        EXPECT_EQ(local_data_dir().value(), "/home/u/.local/share");
    }
}

TEST(Paths, NeitherSetIsAnError) {
    ScopedEnv env;
    env.set("HOME", nullptr);
    env.set("XDG_CONFIG_HOME", nullptr);
    env.set("XDG_DATA_HOME", nullptr);
    EXPECT_FALSE(roaming_data_dir());
    EXPECT_FALSE(local_data_dir());
    EXPECT_FALSE(home_dir());
}

}  // namespace
}  // namespace framework
