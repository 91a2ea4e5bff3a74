/*
 * Checks the scope rules and the HTTP client directly, without a page or window. The scope
 * functions are tried on tables of addresses and answer a value or an error. The client then runs
 * against local sockets, first through `http::fetch`, which returns the response, then through
 * `http::send`, which hands the outcome to a callback on the client's I/O thread. The last test
 * ends child processes while the client is starting up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "http_client.hpp"
#include "http_server.hpp"
#include "ops/http_scope.hpp"
#include "ops/shell_scope.hpp"

namespace framework::ops {
namespace {

TEST(HttpScope, AddressesAtOrBelowTheBasePass) {
    const std::vector<std::string> member{"https://member.kelmo.example"};
    const std::vector<std::string> api{"http://127.0.0.1:8080/api"};
    struct Case {
        const std::vector<std::string>* bases;
        const char* url;
        bool allowed;
    };
    // A base without a path covers the whole host. The default port may be written out, so `:443`
    // equals plain https and `:8443` does not. Text before an `@` is user information, and the
    // host is what follows it. Dot segments count as resolved, also when written `%2e%2e`:
    // `/api/../admin` is `/admin` and lies outside `/api`.
    const Case cases[] = {
        {&member, "https://member.kelmo.example", true},
        {&member, "https://MEMBER.kelmo.example/pc/checkVersion?v=1", true},
        {&member, "https://member.kelmo.example:443/a", true},
        {&member, "http://member.kelmo.example/", false},
        {&member, "https://member.kelmo.example.evil.com/", false},
        {&member, "https://member.kelmo.example@evil.com/", false},
        {&member, "https://evil.com/member.kelmo.example", false},
        {&member, "https://member.kelmo.example:8443/", false},
        {&member, "ftp://member.kelmo.example/", false},
        {&member, "member.kelmo.example/", false},
        {&api, "http://127.0.0.1:8080/api", true},
        {&api, "http://127.0.0.1:8080/api/v1/x", true},
        {&api, "http://127.0.0.1:8080/apix", false},
        {&api, "http://127.0.0.1:8080/api/../admin", false},
        {&api, "http://127.0.0.1:8080/api/%2e%2e/admin", false},
        {&api, "http://127.0.0.1:8080/api/..%2Fadmin", false},
        {&api, "http://127.0.0.1:8081/api", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(url_in_scope(c.url, *c.bases).has_value(), c.allowed) << c.url;
    }
}

TEST(HttpScope, AnswersTheNormalisedAddressToRequest) {
    // `/api/a/./b/../c` loses `.` and `b/..` and becomes `/api/a/c`. The caller gets the address
    // in the form to request, so it need not go back to the raw text.
    auto url = url_in_scope("http://127.0.0.1:8080/api/a/./b/../c", {"http://127.0.0.1:8080/api/"});
    ASSERT_TRUE(url) << url.error().message;
    EXPECT_EQ(*url, "http://127.0.0.1:8080/api/a/c");
    EXPECT_FALSE(url_in_scope("http://127.0.0.1/", {}));
}

TEST(ShellScope, OpenPatternMustMatchFromTheStart) {
    constexpr const char* pattern = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";
    struct Case {
        const char* address;
        bool allowed;
    };
    const Case cases[] = {
        {"https://example.com/x", true}, {"http://a.b", true},           {"mailto:someone@example.com", true},
        {"tel:12345", true},             {"file:///etc/passwd", false},  {"javascript:alert(1)", false},
        {" https://example.com", false}, {"https://", false},           {"https://x", false},
        {"HTTPS://example.com", false},  {"calc", false},               {"xhttps://example.com", false},
    };
    for (const auto& c : cases) {
        // Two answers in one: an error means the pattern itself is unusable, as with the unclosed
        // `(` below, and the bool inside tells whether the address matched.
        auto matched = matches_from_start(pattern, c.address);
        ASSERT_TRUE(matched) << matched.error().message;
        EXPECT_EQ(*matched, c.allowed) << c.address;
    }
    // A backtracking engine recursed once per character here and overflowed its stack.
    const std::string long_tail(100'000, 'a');
    for (const auto& [address, allowed] : {std::pair{"https://" + long_tail, true}, std::pair{"tel:" + long_tail, true},
                                           std::pair{"file://" + long_tail, false}}) {
        EXPECT_EQ(matches_from_start(pattern, address), allowed) << address.substr(0, 10);
    }
    // Without a leading ^ the pattern is still anchored at the start.
    EXPECT_EQ(matches_from_start("https://", "see https://x"), false);
    EXPECT_FALSE(matches_from_start("(", "x"));
}

TEST(HttpClient, ReadsStatusHeadersAndBodyFromARealServer) {
    testing::HttpServer server;
    server.route("/api/ping", "pong", "text/plain");
    auto response = http::fetch({"GET", server.url("127.0.0.1", "/api/ping"), {{"X-Test", "1"}}, {}, 5});
    ASSERT_TRUE(response) << response.error().message;
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->status_text, "OK");
    EXPECT_EQ(response->body, "pong");
    EXPECT_NE(std::ranges::find(response->headers, std::pair<std::string, std::string>{"content-type", "text/plain"}),
              response->headers.end());

    auto missing = http::fetch({"GET", server.url("127.0.0.1", "/nothing"), {}, {}, 5});
    // A 404 counts as an answered request, so the result holds a response and no error.
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->status_text, "Not Found");
}

// One I/O thread waits for every transfer at once: an answer comes while another request still
// waits for a server that never answers.
TEST(HttpClient, TransfersWaitSideBySideOnTheIoThread) {
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The port was left 0, so bind chose a free one; getsockname reads it back for the address
    // requested below.
    socklen_t len = sizeof addr;
    getsockname(silent, reinterpret_cast<sockaddr*>(&addr), &len);
    listen(silent, 4);  // connections complete in the backlog; nothing is ever read or answered
    testing::HttpServer server;
    server.route("/api/ping", "pong", "text/plain");

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> threads;
    std::optional<http::Outcome> quiet, answered;
    // Makes a callback that files its outcome in the given slot. Callbacks run on another thread
    // and refer to these locals, so the mutex guards the slots and `threads`, and the locals must
    // outlive both callbacks.
    const auto on_done = [&](std::optional<http::Outcome>& slot) {
        return [&](http::Outcome outcome) {
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            std::lock_guard lock(mutex);
            threads.push_back(name);
            slot = std::move(outcome);
            changed.notify_all();
        };
    };
    // The silent server is asked first: a client that took transfers in turn would hold the second
    // one back behind it.
    http::send({"GET", fmt::format("http://127.0.0.1:{}/", ntohs(addr.sin_port)), {}, {}, 30}, on_done(quiet));
    http::send({"GET", server.url("127.0.0.1", "/api/ping"), {}, {}, 30}, on_done(answered));
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return answered.has_value(); }));
    EXPECT_FALSE(quiet.has_value());
    ASSERT_TRUE(*answered) << answered->error().message;
    EXPECT_EQ((*answered)->body, "pong");
    EXPECT_EQ(threads, std::vector<std::string>{"fw-io"});
    // The quiet transfer's callback needs the mutex to store its outcome.
    lock.unlock();
    ::close(silent);
    // Closing the listening socket resets the connection in its backlog, which ends the quiet
    // transfer; its callback then adds the second thread name.
    std::unique_lock again(mutex);
    ASSERT_TRUE(changed.wait_for(again, std::chrono::seconds(30), [&] { return quiet.has_value(); }));
    EXPECT_EQ(threads, (std::vector<std::string>{"fw-io", "fw-io"}));
}

// libcurl and its TLS library are loaded and set up by the first transfer, on whatever thread
// asks, while the process may already be ending. Each run is a new process (the threadsafe style
// runs the test program again), so the client is set up there for the first time.
TEST(HttpClient, AProcessThatEndsWhileTheClientSetsUpEndsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Delays of 0 to 1900 µs make 20 children that end at different points of the setup. The
    // thread is detached, so exit does not wait for it.
    for (int delay_us = 0; delay_us < 2000; delay_us += 100) {
        EXPECT_EXIT(
            {
                std::thread([] { http::send({.url = "https://127.0.0.1:9/"}, [](http::Outcome) {}); }).detach();
                std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << "ended " << delay_us << " µs after the first transfer";
    }
}

}  // namespace
}  // namespace framework::ops
