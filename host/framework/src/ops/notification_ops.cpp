#include "ops/op_args.hpp"
#include "ops/page_groups.hpp"

#include <gio/gio.h>

namespace framework::ops {

namespace {

struct Pending {
    Responder responder;
    std::string app_name;
    std::string title;
    std::string body;
};

void on_notified(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply) {
        g_variant_unref(reply);
        pending->responder.resolve(nullptr);
    } else {
        pending->responder.reject(fmt::format("the notification could not be shown: {}", error->message));
        g_error_free(error);
    }
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    if (!bus) {
        pending->responder.reject(fmt::format("the notification could not be shown: {}", error->message));
        g_error_free(error);
        return;
    }
    GVariant* params = g_variant_new("(susssasa{sv}i)", pending->app_name.c_str(), 0u, "", pending->title.c_str(),
                                     pending->body.c_str(), nullptr, nullptr, -1);
    g_dbus_connection_call(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                           "org.freedesktop.Notifications", "Notify", params, G_VARIANT_TYPE("(u)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_notified, pending.release());
    g_object_unref(bus);
}

}  // namespace

void register_notification_ops(OpTable& table) {
    // The desktop's notification service asks nobody: permission is always there.
    table.add("notification", "is_permission_granted", [](Call call) { call.responder.resolve(true); });
    table.add("notification", "request_permission", [](Call call) { call.responder.resolve("granted"); });
    table.add("notification", "notify", [](Call call) {
        ArgReader args(call.args);
        auto title = args.required<std::string>("title");
        auto body = args.optional<std::string>("body");
        if (args.refused(call.responder)) return;
        auto* pending = new Pending{std::move(call.responder), call.app.config().product_name, std::move(*title),
                                    body.value_or("")};
        g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, pending);
    });
}

}  // namespace framework::ops
