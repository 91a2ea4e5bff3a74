// Semantic versions: which offered version counts as newer than the running one.

#include <gtest/gtest.h>

#include "updater/version.hpp"

namespace framework::updater {
namespace {

Version v(std::string_view text) {
    auto parsed = parse_version(text);
    EXPECT_TRUE(parsed.has_value()) << text << ": " << (parsed ? "" : parsed.error().message);
    return parsed.value_or(Version{});
}

TEST(UpdaterVersion, PrecedenceFollowsSemanticVersioning) {
    struct Case {
        std::string_view lower, higher;
    };
    const Case cases[] = {
        {"1.2.7", "1.2.8"},
        {"1.2.7", "1.3.0"},
        {"1.9.9", "2.0.0"},
        {"1.2.9", "1.10.0"},  // numbers, not text
        {"1.2.7-beta", "1.2.7"},
        {"1.2.7", "1.2.8-alpha"},
        {"1.0.0-alpha", "1.0.0-alpha.1"},
        {"1.0.0-alpha.1", "1.0.0-alpha.beta"},  // numeric identifiers rank below alphanumeric
        {"1.0.0-beta.2", "1.0.0-beta.11"},
        {"1.0.0-rc.1", "1.0.0"},
        {"1.2.7", "1.2.7+build.1"},  // build parts order what precedence leaves equal
        {"1.2.7+2", "1.2.7+10"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(compare(v(c.lower), v(c.higher)) < 0) << c.lower << " < " << c.higher;
        EXPECT_TRUE(compare(v(c.higher), v(c.lower)) > 0) << c.higher << " > " << c.lower;
    }
    EXPECT_TRUE(compare(v("1.2.7-rc.1+b"), v("1.2.7-rc.1+b")) == 0);
}

TEST(UpdaterVersion, WritesTheNormalForm) {
    EXPECT_EQ(to_string(v("1.3.0")), "1.3.0");
    EXPECT_EQ(to_string(v("10.0.1-rc.1+exp.sha.5114f85")), "10.0.1-rc.1+exp.sha.5114f85");
}

TEST(UpdaterVersion, RefusesWhatIsNotASemanticVersion) {
    for (std::string_view bad : {"", "1.2", "1.2.7.1", "01.2.7", "1.2.x", "1.2.7-", "1.2.7-01", "1.2.7+",
                                 "1.2.7-a..b", "v1.2.7", "1.2.7 ", "99999999999999999999.0.0"}) {
        EXPECT_FALSE(parse_version(bad).has_value()) << bad;
    }
    EXPECT_TRUE(parse_version("1.2.7+001").has_value());  // build identifiers may lead with zeros
}

}  // namespace
}  // namespace framework::updater
