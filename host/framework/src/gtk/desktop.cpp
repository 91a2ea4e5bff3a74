/*
 * Opens addresses and files with the desktop's default program and shows files in the file
 * manager. open_address works asynchronously on the main thread, with a Launch object carrying its
 * state between the GLib callbacks. The two functions that take a path block until they have an
 * outcome and therefore must run off the main thread; one calls the file manager over D-Bus, the
 * other waits for open_address to finish on the loop. Success comes back as a descriptive text,
 * failure as GLib's message.
 */
#include <framework/desktop.hpp>

#include <fmt/format.h>
#include <gio/gio.h>

#include <memory>

#include "main_thread.hpp"
#include "platform.hpp"

namespace framework {
namespace gtk {
namespace {

// The bound on waiting for a file manager that does not answer.
constexpr int file_manager_timeout_ms = 5000;

// Takes over the error and frees it; the message is copied first because it goes with the error. A
// null error is accepted.
std::string take_error(GError* error) {
    std::string text = error ? error->message : "unknown error";
    g_clear_error(&error);
    return text;
}

std::expected<std::string, Error> file_uri(const std::filesystem::path& path) {
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
    if (uri == nullptr) {
        return std::unexpected(Error{take_error(error)});
    }
    std::string address = uri;
    g_free(uri);
    return address;
}

// State of one launch, created by open_address and deleted by on_finished, which GLib calls on
// success and failure alike.
struct Launch {
    std::function<void(std::expected<std::string, Error>)> done;
    std::string address;
    GAppLaunchContext* context = nullptr;
    std::string started;  // what the launch context reports

    ~Launch() {
        // The handler goes first: if something else still holds the context, a later signal would
        // reach a deleted Launch.
        g_signal_handlers_disconnect_by_data(context, this);
        g_object_unref(context);
    }
};

void on_launched(GAppLaunchContext*, GAppInfo* info, GVariant* platform_data, gpointer data) {
    auto* launch = static_cast<Launch*>(data);
    // Stays 0 when the platform data carries no pid.
    gint32 pid = 0;
    g_variant_lookup(platform_data, "pid", "i", &pid);
    const char* id = g_app_info_get_id(info);
    // Kept rather than reported at once: the launch counts as done when on_finished has its
    // result.
    launch->started = fmt::format("Launched {{ program: {}, pid: {}, address: {} }}", id ? id : g_app_info_get_name(info),
                                  pid, launch->address);
}

void on_finished(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Launch> launch(static_cast<Launch*>(data));
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri_finish(result, &error)) {
        // The launched signal may not have come, for instance when no program was started
        // directly; the text then names just the address.
        launch->done(launch->started.empty() ? fmt::format("Launched {{ address: {} }}", launch->address)
                                             : launch->started);
    } else {
        launch->done(std::unexpected(Error{take_error(error)}));
    }
}

}  // namespace
}  // namespace gtk

namespace platform {

void open_address(const std::string& address, std::function<void(std::expected<std::string, Error>)> done) {
    FRAMEWORK_ASSERT_MAIN_THREAD();
    auto* launch = new gtk::Launch{std::move(done), address, g_app_launch_context_new(), {}};
    // Connected before the launch begins, so the signal cannot be missed.
    g_signal_connect(launch->context, "launched", G_CALLBACK(gtk::on_launched), launch);
    g_app_info_launch_default_for_uri_async(address.c_str(), launch->context, nullptr, gtk::on_finished, launch);
}

}  // namespace platform

std::expected<std::string, Error> show_in_file_manager(const std::filesystem::path& file) {
    assert(!is_main_thread() && "the file manager's answer would hold the loop");
    auto address = gtk::file_uri(file);
    if (!address) {
        return std::unexpected(address.error());
    }
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        return std::unexpected(Error{gtk::take_error(error)});
    }
    // The ^as format reads up to the terminating null pointer.
    const char* uris[] = {address->c_str(), nullptr};
    // Blocks this thread for at most the timeout; a file manager that is absent or too slow ends
    // in the error branch.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), G_VARIANT_TYPE("()"), G_DBUS_CALL_FLAGS_NONE,
        gtk::file_manager_timeout_ms, nullptr, &error);
    // Released before the reply is examined, so both outcomes give the reference back.
    g_object_unref(bus);
    if (reply == nullptr) {
        return std::unexpected(Error{gtk::take_error(error)});
    }
    g_variant_unref(reply);
    return fmt::format("FileManager1.ShowItems {{ uris: [{}] }}", *address);
}

std::expected<std::string, Error> open_with_default_program(const std::filesystem::path& path) {
    assert(!is_main_thread() && "the start runs on the loop this thread would hold");
    auto address = gtk::file_uri(path);
    if (!address) {
        return std::unexpected(address.error());
    }
    // Posts the launch to the main loop and holds this thread until the callback answers.
    auto outcome = await_on_main<std::expected<std::string, Error>>(
        [address = *address](std::function<void(std::expected<std::string, Error>)> answer) {
            platform::open_address(address, std::move(answer));
        });
    // An empty outcome means that no answer can come any more. A launch that failed is a different
    // case: it arrives as an error inside the outcome.
    if (!outcome) {
        return std::unexpected(Error{"the event loop no longer runs", ErrorKind::loop_ended});
    }
    return std::move(*outcome);
}

}  // namespace framework
