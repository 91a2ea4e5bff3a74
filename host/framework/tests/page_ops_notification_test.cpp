#include <gio/gio.h>

#include "app_fixture.hpp"

namespace framework::testing {
namespace {

constexpr const char* notifications_xml = R"(<node><interface name="org.freedesktop.Notifications">
<method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
<arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
<arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/></method>
</interface></node>)";

// Stands in for the desktop's notification service on the session bus and keeps what it was sent.
struct NotificationService {
    std::vector<std::string> received;  // app name, title, body of each notification
    bool owned = false;

    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params,
                        GDBusMethodInvocation* invocation, gpointer data) {
        const gchar *app = nullptr, *icon = nullptr, *title = nullptr, *body = nullptr;
        guint32 replaces = 0;
        g_variant_get(params, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &title, &body, nullptr, nullptr, nullptr);
        static_cast<NotificationService*>(data)->received.push_back(fmt::format("{}|{}|{}", app, title, body));
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 7u));
    }
};

class Notifications : public AppFixture {};

TEST_F(Notifications, NotifyReachesTheDesktopsNotificationService) {
    if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus (run under dbus-run-session)";
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(bus, nullptr);
    NotificationService service;
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(notifications_xml, nullptr);
    static const GDBusInterfaceVTable vtable{NotificationService::on_call, nullptr, nullptr, {}};
    const guint object = g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", info->interfaces[0],
                                                           &vtable, &service, nullptr, nullptr);
    const guint name = g_bus_own_name_on_connection(
        bus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_REPLACE,
        [](GDBusConnection*, const gchar*, gpointer data) { static_cast<NotificationService*>(data)->owned = true; },
        nullptr, &service, nullptr);
    ASSERT_TRUE(pump_until([&] { return service.owned; }));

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
    EXPECT_EQ(service.received, (std::vector<std::string>{"Test App|计算完成|重量 12.5 kg"}));
    auto granted = run_script(*window,
                              "return await window.__FRAMEWORK__.invoke('framework:notification|is_permission_granted')");
    EXPECT_EQ(granted.value, true);

    g_bus_unown_name(name);
    g_dbus_connection_unregister_object(bus, object);
    g_dbus_node_info_unref(info);
    g_object_unref(bus);
}

}  // namespace
}  // namespace framework::testing
