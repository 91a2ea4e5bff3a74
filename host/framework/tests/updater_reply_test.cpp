// The endpoint's reply as the updater reads it, and the download it chooses.

#include <gtest/gtest.h>

#include "updater/reply.hpp"

namespace framework::updater {
namespace {

constexpr std::string_view platform = "windows-x86_64";

std::string failure_of(std::string_view body) {
    auto reply = read_reply(body);
    if (reply) {
        return "read";
    }
    return (reply.error().kind == ErrorKind::malformed ? "not json: " : "") + reply.error().message;
}

TEST(UpdaterReply, ReadsTheTopLevelDownload) {
    auto reply = read_reply(R"({"version":"v1.2.8","notes":"line 1\nline 2","pub_date":"2024-05-01T08:30:00+08:00",
        "url":"https://example.test/p.zip","signature":"c2ln","with_elevated_task":true,"extra":[1,2]})");
    ASSERT_TRUE(reply.has_value()) << reply.error().message;
    EXPECT_EQ(to_string(reply->version), "1.2.8");
    EXPECT_EQ(reply->notes, "line 1\nline 2");
    EXPECT_EQ(reply->pub_date, "2024-05-01T08:30:00+08:00");
    auto release = choose_release(*reply, platform);
    ASSERT_TRUE(release.has_value());
    EXPECT_EQ(release->url, "https://example.test/p.zip");
    EXPECT_EQ(release->signature, "c2ln");
    EXPECT_TRUE(release->with_elevated_task);
}

TEST(UpdaterReply, PlatformsTakeThePlaceOfTheTopLevelDownload) {
    auto reply = read_reply(R"({"name":"vv2.0.0-rc.1","url":"https://top.test/","signature":"top",
        "platforms":{"linux-x86_64":{"url":"https://l.test/","signature":"l"},
                     "windows-x86_64":{"url":"https://w.test/p.msi","signature":"w"}}})");
    ASSERT_TRUE(reply.has_value()) << reply.error().message;
    EXPECT_EQ(to_string(reply->version), "2.0.0-rc.1");  // "name" is read like "version", every v dropped
    auto release = choose_release(*reply, platform);
    ASSERT_TRUE(release.has_value());
    EXPECT_EQ(release->url, "https://w.test/p.msi");
    EXPECT_EQ(release->signature, "w");
    EXPECT_FALSE(release->with_elevated_task);
}

TEST(UpdaterReply, AMissingPlatformIsNotMadeUpFromTheTopLevel) {
    auto reply = read_reply(R"({"version":"1.3.0","url":"https://top.test/","signature":"top",
        "platforms":{"darwin-aarch64":{"url":"https://m.test/","signature":"m"}}})");
    ASSERT_TRUE(reply.has_value());
    auto release = choose_release(*reply, platform);
    ASSERT_FALSE(release.has_value());
    EXPECT_EQ(release.error().message, "the platform `windows-x86_64` was not found on the response `platforms` object");
}

TEST(UpdaterReply, FailuresDescribeTheFault) {
    struct Case {
        std::string_view body, failure;
    };
    const Case cases[] = {
        {R"({"version":"1.3.0","name":"1.3.0","url":"https://a.test/","signature":"s"})", "duplicate field `name`"},
        {R"({"version":"1.3.0","url":"https://a.test/","url":"https://b.test/","signature":"s"})",
         "duplicate field `url`"},
        {R"({"version":"1.3.0","platforms":{"windows-x86_64":{"url":"https://a.test/","signature":"s",
             "signature":"t"}}})", "duplicate field `signature`"},
        {R"({"url":"https://a.test/","signature":"s"})", "missing field `version`"},
        {R"({"version":"1.3.0","url":"https://a.test/"})", "the `signature` field was not set on the updater response"},
        {R"({"version":"1.3.0"})", "the `url` field was not set on the updater response"},
        {R"({"version":"1.3.0","url":"/relative/p.zip","signature":"s"})",
         "invalid value for `url`: `/relative/p.zip` is not an absolute URL"},
        {R"({"version":"1.3","url":"https://a.test/","signature":"s"})", "`1.3` is not of the form major.minor.patch"},
        {R"({"version":130,"url":"https://a.test/","signature":"s"})",
         "invalid type: a number, expected a string for `version`"},
        {R"({"version":"1.3.0","url":"https://a.test/","signature":"s","with_elevated_task":"yes"})",
         "invalid type: a string, expected a boolean for `with_elevated_task`"},
        {R"({"version":"1.3.0","pub_date":"2024-05-01 08:30:00","url":"https://a.test/","signature":"s"})",
         "invalid value for `pub_date`: expected `T` between the date and the time"},
        {R"({"version":"1.3.0","pub_date":"2023-02-29T08:30:00Z","url":"https://a.test/","signature":"s"})",
         "invalid value for `pub_date`: the day 29 is out of range"},
        {R"({"version":"1.3.0","pub_date":"2024-05-01T08:30:00","url":"https://a.test/","signature":"s"})",
         "invalid value for `pub_date`: expected an offset: `Z` or a signed hour and minute"},
        {R"(["1.3.0"])", "invalid type: an array, expected an object for `the reply`"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failure_of(c.body), c.failure) << c.body;
    }
    EXPECT_TRUE(failure_of("<html>busy</html>").starts_with("not json: ")) << failure_of("<html>busy</html>");
}

TEST(UpdaterReply, AcceptsTheFormsOfRfc3339) {
    for (std::string_view date : {"2024-02-29T23:59:60Z", "2024-05-01t08:30:00.123456z", "2024-05-01T08:30:00-05:30"}) {
        auto body = std::string(R"({"version":"1.3.0","url":"https://a.test/","signature":"s","pub_date":")") +
                    std::string(date) + "\"}";
        EXPECT_EQ(failure_of(body), "read") << date;
    }
}

}  // namespace
}  // namespace framework::updater
