#include <glib.h>

#include <string>

#include "ascii_lower.hpp"
#include "platform.hpp"

namespace framework::platform {

UriParts parse_uri(std::string_view address) {
    const std::string text(address);
    // An address with a NUL in it is not one that any page was committed under.
    if (text.find('\0') != std::string::npos) {
        return {};
    }
    UriParts parts;
    if (const char* scheme = g_uri_peek_scheme(text.c_str())) {
        parts.scheme = scheme;  // lower case, interned by GLib
    }
    GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr) {
        return parts;
    }
    if (const char* host = g_uri_get_host(uri)) {
        parts.host = ascii_lower(host);
    }
    g_uri_unref(uri);
    return parts;
}

std::string host_name() { return g_get_host_name(); }

std::optional<std::string> user_language() {
    const char* const* names = g_get_language_names();
    if (!names || !names[0]) return std::nullopt;
    return names[0];
}

}  // namespace framework::platform
