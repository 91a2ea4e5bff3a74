/*
 * Takes the place of the desktop's notification service on the session bus and checks what a
 * page's notify call delivers there. The fake service has to own the bus name before the page
 * calls, and its handler fills `received`, which is compared once the script has returned.
 */
#include <gio/gio.h>

#include "app_fixture.hpp"
#include "fake_bus_service.hpp"

namespace framework::testing {
namespace {

// The inputs add up to `(susssasa{sv}i)`, the format the handler unpacks; the two must change
// together.
constexpr const char* notifications_xml = R"(<node><interface name="org.freedesktop.Notifications">
<method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
<arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
<arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/></method>
</interface></node>)";

class Notifications : public AppFixture {};

TEST_F(Notifications, NotifyReachesTheDesktopsNotificationService) {
    if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus (run under dbus-run-session)";
    // App name, title and body of each notification.
    std::vector<std::string> received;
    FakeBusService service("org.freedesktop.Notifications", "/org/freedesktop/Notifications", notifications_xml,
                           [&](const std::string&, GVariant* params) {
                               const gchar *app = nullptr, *icon = nullptr, *title = nullptr, *body = nullptr;
                               guint32 replaces = 0;
                               // `&s` lends pointers into `params`, so nothing is freed and the
                               // texts are copied by the format call below. Each `@` value with a
                               // null target is skipped, as is the final number.
                               g_variant_get(params, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &title, &body,
                                             nullptr, nullptr, nullptr);
                               received.push_back(fmt::format("{}|{}|{}", app, title, body));
                               return g_variant_new("(u)", 7u);
                           });
    // Without this wait the notification could be sent before the fake service is there to take
    // it.
    ASSERT_TRUE(pump_until([&] { return service.owned(); }));

    auto config = this->config();
    config.grants["notification"] = {"*"};
    Builder builder;
    auto app = build(builder, config);
    auto window = app.window_builder("main", "./index.html").build();
    ASSERT_TRUE(window && wait_loaded(*window));
    auto sent = run_script(*window,
                           "return await window.__FRAMEWORK__.invoke('framework:notification|notify', "
                           "{title: '计算完成', body: '重量 12.5 kg'})");
    EXPECT_TRUE(sent.ok) << sent.error;
    // Comparing the whole list also shows that the call notified once, not twice.
    EXPECT_EQ(received, (std::vector<std::string>{"Test App|计算完成|重量 12.5 kg"}));
    auto granted = run_script(*window,
                              "return await window.__FRAMEWORK__.invoke('framework:notification|is_permission_granted')");
    EXPECT_EQ(granted.value, true);
}

}  // namespace
}  // namespace framework::testing
