// The peer of the host: a minimal GTK + WebKitGTK program that opens one window on one page of
// the host's asset set, served as the framework decodes it and drawn as the framework draws it
// on this machine (with or without accelerated compositing), and reports as the host does
// (report.hpp).
//
// bench_minimal_webkit PAGE WIDTH HEIGHT

#include <cstdlib>
#include <string>

#include <framework/assets.hpp>

#include "gtk/compositing.hpp"

#include "embedded.hpp"
#include "report.hpp"

namespace {

void serve(WebKitURISchemeRequest* request, gpointer) {
    static const framework::AssetSet assets(kelmo::embedded::assets());
    const std::string path = webkit_uri_scheme_request_get_path(request);
    const framework::AssetEntry* entry = assets.find(path);
    auto content = entry != nullptr ? framework::AssetSet::decompress(*entry)
                                    : std::expected<std::string, framework::Error>(std::unexpect);
    if (!content) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, path.c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // WebKit reads the body after this function has returned, so it lives on the heap. The bytes
    // own it and delete it with their last reference. The stream keeps a reference to the bytes
    // and WebKit one to the stream, so the two unrefs below give up only this function's share.
    auto* body = new std::string(std::move(*content));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(bytes)),
                                     std::string(framework::content_type_of(path)).c_str());
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace

int main(int argc, char** argv) {
    kelmo::bench::report_once("entered");
    if (argc != 4) {
        return 2;
    }
    gtk_init(nullptr, nullptr);
    // The driver's sandbox sets this to a new folder for each start, so website data and cache
    // begin empty.
    const char* data_home = std::getenv("XDG_DATA_HOME");
    const std::string data = std::string(data_home != nullptr ? data_home : "/tmp") + "/peer";
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", (data + "/cache").c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    webkit_web_context_register_uri_scheme(context, "peer", serve, nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(webkit_web_context_get_security_manager(context), "peer");
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), std::atoi(argv[2]), std::atoi(argv[3]));
    WebKitSettings* settings = webkit_settings_new();
    if (framework::compositing_left_off()) {
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    GtkWidget* view =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
    g_object_unref(settings);
    gtk_container_add(GTK_CONTAINER(window), view);
    // Both watchers are connected before the load and the first show, so neither event can pass
    // unseen.
    kelmo::bench::watch_first_draw(window);
    kelmo::bench::watch_page_loaded(WEBKIT_WEB_VIEW(view));
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), (std::string("peer://localhost/") + argv[1]).c_str());
    gtk_widget_show_all(window);
    kelmo::bench::report_when_looping();
    // Nothing here quits the loop: the program stays up with its page shown until the driver has
    // read its figures and kills it.
    gtk_main();
    return 0;
}
