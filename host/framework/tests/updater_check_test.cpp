// The check against endpoints served by a local HTTP server.

#include <gtest/gtest.h>

#include "http_server.hpp"
#include "updater/check.hpp"
#include "updater/http_fetch.hpp"

namespace framework::updater {
namespace {

std::string reply(std::string_view version) {
    return fmt::format(R"({{"version":"{}","notes":"新功能","pub_date":"2024-05-01T08:30:00Z",
        "platforms":{{"windows-x86_64":{{"url":"https://dl.test/p.zip","signature":"c2ln"}}}}}})",
                       version);
}

std::string answer(std::string_view status_line) {
    return fmt::format("HTTP/1.1 {}\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", status_line);
}

class UpdaterCheck : public ::testing::Test {
protected:
    AppConfig config_with(std::vector<std::string> paths) const {
        AppConfig config;
        config.version = "1.2.7";
        for (const auto& path : paths) {
            config.updater.endpoints.push_back(server_.url("127.0.0.1", path));
        }
        return config;
    }
    std::string failure(std::vector<std::string> paths) const {
        auto outcome = check_for_update(config_with(std::move(paths)));
        return outcome ? "offer " + outcome->version : outcome.error().message;
    }

    testing::HttpServer server_;
};

TEST_F(UpdaterCheck, OffersTheReleaseAndJudgesItNewer) {
    server_.route("/windows/x86_64/1.2.7", reply("v1.2.8"), "application/json");
    auto outcome = check_for_update(config_with({"/{{target}}/{{arch}}/{{current_version}}"}));
    ASSERT_TRUE(outcome.has_value()) << outcome.error().message;
    EXPECT_TRUE(outcome->available);
    EXPECT_EQ(outcome->version, "1.2.8");
    EXPECT_EQ(outcome->current_version, "1.2.7");
    EXPECT_EQ(outcome->notes, "新功能");
    EXPECT_EQ(outcome->pub_date, "2024-05-01T08:30:00Z");
    EXPECT_EQ(outcome->download_url, "https://dl.test/p.zip");
    EXPECT_EQ(outcome->signature, "c2ln");
    EXPECT_FALSE(outcome->with_elevated_task);
    const auto head = server_.requests().at(0);
    EXPECT_NE(head.find("\r\nAccept: application/json\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find(fmt::format("\r\nUser-Agent: {}\r\n", user_agent)), std::string::npos) << head;

    for (std::string_view same_or_older : {"1.2.7", "1.2.7-rc.1", "1.2.8-alpha", "0.9.0"}) {
        server_.route("/same", reply(same_or_older), "application/json");
        auto judged = check_for_update(config_with({"/same"}));
        ASSERT_TRUE(judged.has_value()) << judged.error().message;
        EXPECT_EQ(judged->available, same_or_older == "1.2.8-alpha") << same_or_older;
    }
}

TEST_F(UpdaterCheck, EndpointsAreAskedInOrderUntilOneAnswers) {
    server_.respond("/busy", answer("500 Internal Server Error"));
    server_.respond("/none", answer("204 No Content"));
    server_.route("/good", reply("1.3.0"), "application/json");
    server_.redirect("/moved", "/good");
    server_.route("/bad", R"({"version":"1.3.0"})", "application/json");
    server_.route("/html", "<html>maintenance</html>");
    const std::string closed = "http://127.0.0.1:1/";  // nothing listens there

    EXPECT_EQ(failure({"/busy", "/missing", "/good"}), "offer 1.3.0");
    EXPECT_EQ(failure({"/moved"}), "offer 1.3.0");
    EXPECT_EQ(failure({"/none", "/good"}), "No updates available");
    EXPECT_TRUE(check_for_update(config_with({"/none"})).error().kind == ErrorKind::up_to_date);
    EXPECT_EQ(failure({"/busy"}), "Could not fetch a valid release JSON from the remote");
    EXPECT_EQ(failure({}), "Could not fetch a valid release JSON from the remote");
    auto unreachable = config_with({});
    unreachable.updater.endpoints = {closed};
    EXPECT_EQ(check_for_update(unreachable).error().message, "Could not fetch a valid release JSON from the remote");
    // A reply that does not fit is kept, and given up for a later usable one.
    EXPECT_EQ(failure({"/bad", "/busy"}), "JSON error: the `url` field was not set on the updater response");
    EXPECT_EQ(failure({"/bad", "/good"}), "offer 1.3.0");
    // A body that is not JSON at all ends the check.
    EXPECT_TRUE(failure({"/html", "/good"}).starts_with("Updater API error: ")) << failure({"/html", "/good"});
}

TEST_F(UpdaterCheck, RedirectsStopAfterTen) {
    server_.route("/r10", reply("1.3.0"), "application/json");
    for (int i = 0; i < 10; ++i) {
        server_.redirect(fmt::format("/r{}", i), fmt::format("/r{}", i + 1));
    }
    server_.redirect("/r-1", "/r0");
    EXPECT_EQ(failure({"/r0"}), "offer 1.3.0");
    EXPECT_EQ(failure({"/r-1"}), "Could not fetch a valid release JSON from the remote");
}

TEST_F(UpdaterCheck, AReplyWithoutThePlatformFails) {
    server_.route("/mac", R"({"version":"1.3.0","url":"https://a.test/","signature":"s",
        "platforms":{"darwin-aarch64":{"url":"https://m.test/","signature":"m"}}})", "application/json");
    EXPECT_EQ(failure({"/mac"}), "the platform `windows-x86_64` was not found on the response `platforms` object");
}

TEST(UpdaterEndpoint, PlaceholdersAreFilledEverywhere) {
    EXPECT_EQ(endpoint_url("https://u.test/{{target}}-{{arch}}/{{current_version}}?v={{current_version}}", "1.2.7"),
              "https://u.test/windows-x86_64/1.2.7?v=1.2.7");
    EXPECT_EQ(endpoint_url("https://u.test/pc/appUpdate", "1.2.7"), "https://u.test/pc/appUpdate");
}

}  // namespace
}  // namespace framework::updater
