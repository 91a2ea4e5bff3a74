#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <system_error>

#include "app_core.hpp"
#include "asset_serving.hpp"
#include "gtk/native_window.hpp"
#include "gtk/tray_icon.hpp"

namespace framework::gtk {
namespace {

// The response reads the body where it lies; the bytes hold a reference to it until WebKit is
// done with them.
GBytes* shared_bytes(AssetBody body) {
    auto* owner = new AssetBody(std::move(body));
    return g_bytes_new_with_free_func((*owner)->data(), (*owner)->size(),
                                      [](gpointer data) { delete static_cast<AssetBody*>(data); }, owner);
}

void finish(WebKitURISchemeRequest* request, const AssetAnswer& answer) {
    const auto size = static_cast<gint64>(answer.body->size());
    auto* bytes = shared_bytes(answer.body);
    auto* stream = g_memory_input_stream_new_from_bytes(bytes);
    auto* response = webkit_uri_scheme_response_new(stream, size);
    const std::string type(answer.type);
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    // Pages read the type from the headers too; the response takes the headers over.
    auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    if (answer.csp) {
        soup_message_headers_append(headers, "Content-Security-Policy", answer.csp->c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// Serves the entry whose key is the address's path, decompressed.
void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
    auto& app = *static_cast<detail::AppCore*>(data);
    // The keys are file names as they are; the address carries them percent-encoded.
    const char* raw = webkit_uri_scheme_request_get_path(request);
    gchar* decoded = g_uri_unescape_string(raw, nullptr);
    std::string path = decoded ? decoded : raw;
    g_free(decoded);
    finish(request, answer_asset(app.assets, app.decoded_assets, app.config.security.csp, std::move(path)));
}

// Serves the asset set under the configured scheme and keeps the web views' data under the local
// data folder joined with the identifier.
std::expected<WebKitWebContext*, Error> create_web_context(detail::AppCore& app) {
    auto data_dir = AppHandle(app.self.lock()).app_local_data_dir();
    if (!data_dir) {
        return std::unexpected(data_dir.error());
    }
    std::error_code ec;
    std::filesystem::create_directories(*data_dir, ec);
    if (ec) {
        return std::unexpected(Error{fmt::format("cannot create {}: {}", data_dir->string(), ec.message())});
    }
    auto* manager = webkit_website_data_manager_new("base-data-directory", data_dir->c_str(),
                                                    "base-cache-directory", (*data_dir / "cache").c_str(),
                                                    nullptr);
    auto* context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);

    const auto& scheme = app.config.security.scheme;
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_asset, &app, nullptr);
    auto* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    // A secure scheme would turn the pages' plain-HTTP requests into blocked mixed content.
    if (app.config.security.secure_scheme) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    }
    return context;
}

// The context is kept for the life of the process: a web view may outlive the application's
// handles, and its requests still reach the scheme handler.
class GtkBackend final : public platform::Backend {
public:
    GtkBackend(detail::AppCore& app, WebKitWebContext* context) : app_(app), context_(context) {}

    std::unique_ptr<platform::NativeWindow> create_window(const std::shared_ptr<detail::WindowCore>& core,
                                                          const WindowBuilder::Options& options) override {
        return create_native_window(app_, context_, core, options);
    }

    std::unique_ptr<platform::Tray> create_tray(std::span<const unsigned char> png, const TrayMenu& menu,
                                                bool menu_on_left_click,
                                                std::function<void(const TrayEvent&)> on_event) override {
        return create_tray_icon(png, menu, menu_on_left_click, std::move(on_event));
    }

private:
    detail::AppCore& app_;
    WebKitWebContext* context_;
};

}  // namespace
}  // namespace framework::gtk

namespace framework::platform {

std::expected<std::unique_ptr<Backend>, Error> start(detail::AppCore& app) {
    // Done here rather than left to the first web view, which would go on without a display.
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* name = gdk_get_display_arg_name();
        name = name ? name : g_getenv("DISPLAY");
        return std::unexpected(Error{fmt::format("cannot open display: {}", name ? name : "")});
    }
    auto context = gtk::create_web_context(app);
    if (!context) {
        return std::unexpected(context.error());
    }
    return std::make_unique<gtk::GtkBackend>(app, *context);
}

}  // namespace framework::platform
