// The updater seen from the pages of a real web view: the events it sends to every window and the
// check and install requests it answers by itself.

#include <algorithm>
#include <atomic>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <framework/updater.hpp>

#include "app_fixture.hpp"
#include "updater/events.hpp"

namespace framework::testing {
namespace {

using json = nlohmann::ordered_json;

// Everything the updater sends, as the page hears it: [event, payload] pairs.
constexpr std::string_view listen_to_updates = R"(
  window.updates = [];
  for (const e of ['framework://update-available', 'framework://update-status',
                   'framework://update-download-progress'])
    await window.__FRAMEWORK__.listen(e, m => window.updates.push([m.event, m.payload]));
  return 0;)";

class UpdaterEvents : public AppFixture {
protected:
    App updater_app(bool active) {
        auto c = config();
        c.version = "1.2.7";
        c.updater.active = active;
        c.updater.endpoints = {server_.url("127.0.0.1", "/update")};
        Builder builder;
        return build(builder, c);
    }
    Window open_listening(App& app) {
        auto window = app.window_builder("main", "./index.html").build();
        EXPECT_TRUE(window);
        EXPECT_TRUE(wait_loaded(*window));
        EXPECT_TRUE(run_script(*window, std::string(listen_to_updates)).ok);
        return *window;
    }
    json updates_once(const Window& window, std::size_t count) {
        EXPECT_TRUE(pump_until([&] { return run_script(window, "return window.updates.length").value >= count; }))
            << run_script(window, "return window.updates").value.dump();
        return run_script(window, "return window.updates").value;
    }
    void emit_from_page(const Window& window, std::string_view event) {
        auto sent = run_script(window, fmt::format("await window.__FRAMEWORK__.emit('{}'); return 0", event));
        EXPECT_TRUE(sent.ok) << sent.error;
    }
};

TEST_F(UpdaterEvents, APageCheckOffersTheReleaseAndItsInstallRequestRunsTheInstall) {
    server_.route("/update", R"({"version":"1.3.0","notes":"说明","url":")" + server_.url("127.0.0.1", "/gone") +
                                 R"(","signature":"c2ln"})", "application/json");
    auto app = updater_app(true);
    auto window = open_listening(app);

    emit_from_page(window, "framework://update");
    auto heard = updates_once(window, 1);
    EXPECT_EQ(heard[0], (json{"framework://update-available", {{"version", "1.3.0"}, {"date", nullptr}, {"body", "说明"}}}));

    emit_from_page(window, "framework://update-install");
    heard = updates_once(window, 3);
    EXPECT_EQ(heard[1], (json{"framework://update-status", {{"status", "PENDING"}, {"error", nullptr}}}));
    EXPECT_EQ(heard[2], (json{"framework://update-status",
                             {{"status", "ERROR"},
                              {"error", "Network error: Download request failed with status: 404 Not Found"}}}));

    // The request was answered once; another one finds no check waiting for it.
    emit_from_page(window, "framework://update-install");
    pump_for(std::chrono::milliseconds(300));
    EXPECT_EQ(run_script(window, "return window.updates.length").value, 3);
}

// The application's own check is the application's to install or decline (its user said no):
// a page's install request takes only what a page's check found.
TEST_F(UpdaterEvents, APagesInstallRequestTakesOnlyWhatAPagesCheckFound) {
    const auto offer = [&](std::string_view package) {
        return R"({"version":"1.3.0","url":")" + server_.url("127.0.0.1", package) + R"(","signature":"c2ln"})";
    };
    server_.route("/update", offer("/declined-package"), "application/json");
    auto app = updater_app(true);
    auto window = open_listening(app);
    std::atomic<bool> checked{false};
    updater_check(app.handle(), [&](const CheckOutcome& outcome) { checked = outcome && outcome->available; });
    ASSERT_TRUE(pump_until([&] { return checked.load(); }));
    emit_from_page(window, "framework://update-install");

    server_.route("/update", offer("/page-package"), "application/json");
    emit_from_page(window, "framework://update");
    updates_once(window, 2);
    emit_from_page(window, "framework://update-install");
    const auto requested = [&](std::string_view package) {
        return std::ranges::any_of(server_.requests(), [&](const std::string& r) {
            return r.starts_with(fmt::format("GET {} ", package));
        });
    };
    ASSERT_TRUE(pump_until([&] { return requested("/page-package"); }));
    EXPECT_FALSE(requested("/declined-package"));
}

TEST_F(UpdaterEvents, ChecksTellThePagesTheirOutcome) {
    auto app = updater_app(true);
    auto window = open_listening(app);
    std::atomic<int> done{0};
    std::vector<CheckOutcome> outcomes(3);
    auto check = [&](std::size_t i) {
        updater_check(app.handle(), [&, i](CheckOutcome outcome) {
            outcomes[i] = std::move(outcome);
            ++done;
        });
        EXPECT_TRUE(pump_until([&] { return done == static_cast<int>(i) + 1; }));
    };
    server_.route("/update", R"({"version":"1.2.7","url":"https://dl.test/p","signature":"c2ln"})", "application/json");
    check(0);
    server_.respond("/update", "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
    check(1);
    server_.respond("/update", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    check(2);

    ASSERT_TRUE(outcomes[0].has_value());
    EXPECT_FALSE(outcomes[0]->available);
    EXPECT_TRUE(outcomes[1].error().kind == ErrorKind::up_to_date);
    EXPECT_EQ(outcomes[2].error().message, "Could not fetch a valid release JSON from the remote");
    auto heard = updates_once(window, 3);
    const json uptodate{"framework://update-status", {{"status", "UPTODATE"}, {"error", nullptr}}};
    EXPECT_EQ(heard[0], uptodate);
    EXPECT_EQ(heard[1], uptodate);
    EXPECT_EQ(heard[2], (json{"framework://update-status",
                             {{"status", "ERROR"}, {"error", "Could not fetch a valid release JSON from the remote"}}}));
}

TEST_F(UpdaterEvents, AnInactiveUpdaterIgnoresThePages) {
    server_.route("/update", R"({"version":"1.3.0","url":"https://dl.test/p","signature":"c2ln"})", "application/json");
    auto app = updater_app(false);
    auto window = open_listening(app);
    emit_from_page(window, "framework://update");
    pump_for(std::chrono::milliseconds(500));
    EXPECT_EQ(run_script(window, "return window.updates.length").value, 0);
}

}  // namespace
}  // namespace framework::testing
