/*
 * Sends a desktop notification over the session bus without blocking the main loop: notify starts
 * the bus lookup, on_bus makes the Notify call and on_notified reads the reply. One heap-held
 * Pending travels through the callbacks as their user data and carries the caller's done, which
 * reports success or the error that ended the chain.
 */
#include <gio/gio.h>

#include <fmt/format.h>

#include <memory>

#include "main_thread.hpp"
#include "platform.hpp"

namespace framework::platform {
namespace {

struct Pending {
    Notification notification;
    std::function<void(std::expected<void, Error>)> done;

    // done runs before the error is freed, because the message text belongs to the error.
    void fail(GError* error) {
        done(std::unexpected(Error{error->message}));
        g_error_free(error);
    }
};

void on_notified(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (!reply) {
        return pending->fail(error);
    }
    g_variant_unref(reply);
    pending->done({});
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    if (!bus) {
        return pending->fail(error);
    }
    const auto& n = pending->notification;
    GVariant* params = g_variant_new("(susssasa{sv}i)", n.app_name.c_str(), 0u, "", n.title.c_str(), n.body.c_str(),
                                     nullptr, nullptr, -1);
    // Ownership of Pending moves on to on_notified here; on the early return above, the unique_ptr
    // frees it. The running call holds its own reference to the connection, so bus can be dropped
    // right after.
    g_dbus_connection_call(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                           "org.freedesktop.Notifications", "Notify", params, G_VARIANT_TYPE("(u)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_notified, pending.release());
    g_object_unref(bus);
}

}  // namespace

void notify(const Notification& notification, std::function<void(std::expected<void, Error>)> done) {
    FRAMEWORK_ASSERT_MAIN_THREAD();
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, new Pending{notification, std::move(done)});
}

}  // namespace framework::platform
