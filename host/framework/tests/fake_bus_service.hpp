#pragma once
// A service on the session bus that stands in for one of the desktop's: it owns a name, serves one
// interface at one object path, and answers every call through a function of the test. It runs
// on the main loop, so the test pumps the loop while the code under test calls it.

#include <gio/gio.h>

#include <functional>
#include <string>
#include <vector>

namespace framework::testing {

class FakeBusService {
public:
    // The reply to a call of method with params: a tuple value, or null for an error reply.
    using Answer = std::function<GVariant*(const std::string& method, GVariant* params)>;

    FakeBusService(const char* name, const char* path, const char* introspection_xml, Answer answer)
        : answer_(std::move(answer)) {
        bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (bus_ == nullptr) return;
        info_ = g_dbus_node_info_new_for_xml(introspection_xml, nullptr);
        static const GDBusInterfaceVTable vtable{on_call, nullptr, nullptr, {}};
        object_ = g_dbus_connection_register_object(bus_, path, info_->interfaces[0], &vtable, this, nullptr, nullptr);
        name_ = g_bus_own_name_on_connection(
            bus_, name, G_BUS_NAME_OWNER_FLAGS_REPLACE,
            [](GDBusConnection*, const gchar*, gpointer data) { static_cast<FakeBusService*>(data)->owned_ = true; },
            nullptr, this, nullptr);
    }
    ~FakeBusService() {
        if (bus_ == nullptr) return;
        g_bus_unown_name(name_);
        g_dbus_connection_unregister_object(bus_, object_);
        g_dbus_node_info_unref(info_);
        g_object_unref(bus_);
    }
    FakeBusService(const FakeBusService&) = delete;
    FakeBusService& operator=(const FakeBusService&) = delete;

    // True once the bus has given the service its name.
    bool owned() const { return owned_; }

private:
    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
        if (GVariant* reply = static_cast<FakeBusService*>(data)->answer_(method, params)) {
            g_dbus_method_invocation_return_value(invocation, reply);
        } else {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed", "refused");
        }
    }

    Answer answer_;
    GDBusConnection* bus_ = nullptr;
    GDBusNodeInfo* info_ = nullptr;
    guint object_ = 0;
    guint name_ = 0;
    bool owned_ = false;
};

// The desktop's file manager, keeping the items each ShowItems call asked it to show.
class FakeFileManager {
public:
    FakeFileManager()
        : service_("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", xml,
                   [this](const std::string& method, GVariant* params) -> GVariant* {
                       if (method != "ShowItems") return nullptr;
                       const gchar** uris = nullptr;
                       const gchar* startup = nullptr;
                       g_variant_get(params, "(^a&s&s)", &uris, &startup);
                       std::vector<std::string> items(uris, uris + g_strv_length(const_cast<gchar**>(uris)));
                       g_free(uris);
                       shown.push_back(std::move(items));
                       return refusing ? nullptr : g_variant_new("()");
                   }) {}

    bool owned() const { return service_.owned(); }

    std::vector<std::vector<std::string>> shown;
    bool refusing = false;

private:
    static constexpr const char* xml = R"(<node><interface name="org.freedesktop.FileManager1">
<method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
</interface></node>)";

    FakeBusService service_;
};

}  // namespace framework::testing
