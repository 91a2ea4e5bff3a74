#include "curl_library.hpp"

#include <openssl/crypto.h>

#include "loaded_library.hpp"

namespace framework {
namespace {

bool bind_all(const LoadedLibrary& so, CurlLibrary& c) {
    return so.bind("curl_easy_init", c.easy_init) && so.bind("curl_easy_cleanup", c.easy_cleanup) &&
           so.bind("curl_easy_setopt", c.easy_setopt) && so.bind("curl_easy_getinfo", c.easy_getinfo) &&
           so.bind("curl_easy_strerror", c.easy_strerror) && so.bind("curl_multi_init", c.multi_init) &&
           so.bind("curl_multi_add_handle", c.multi_add_handle) &&
           so.bind("curl_multi_remove_handle", c.multi_remove_handle) &&
           so.bind("curl_multi_perform", c.multi_perform) && so.bind("curl_multi_poll", c.multi_poll) &&
           so.bind("curl_multi_wakeup", c.multi_wakeup) && so.bind("curl_multi_info_read", c.multi_info_read) &&
           so.bind("curl_slist_append", c.slist_append) && so.bind("curl_slist_free_all", c.slist_free_all) &&
           so.bind("curl_url", c.url) && so.bind("curl_url_cleanup", c.url_cleanup) &&
           so.bind("curl_url_set", c.url_set) && so.bind("curl_url_get", c.url_get) && so.bind("curl_free", c.free);
}

std::expected<CurlLibrary, Error> load() {
    constexpr const char* soname = "libcurl.so.4";
    auto so = LoadedLibrary::open(soname);
    if (!so) {
        return std::unexpected(so.error());
    }
    // OpenSSL tears itself down as the process ends unless its first set-up says otherwise: a
    // process that ended while another thread was still setting it up would take it down under
    // that thread. Never torn down, it goes with the process.
    int (*init_openssl)(std::uint64_t, const OPENSSL_INIT_SETTINGS*) = nullptr;
    if (so->bind("OPENSSL_init_crypto", init_openssl)) {
        init_openssl(OPENSSL_INIT_NO_ATEXIT, nullptr);
    }
    CurlLibrary curl{};
    decltype(&::curl_global_init) global_init = nullptr;
    if (!bind_all(*so, curl) || !so->bind("curl_global_init", global_init)) {
        return std::unexpected(Error{fmt::format("{} lacks a function the HTTP client calls", soname)});
    }
    if (const CURLcode code = global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
        return std::unexpected(Error{fmt::format("{} could not be set up: {}", soname, curl.easy_strerror(code))});
    }
    return curl;
}

}  // namespace

const std::expected<CurlLibrary, Error>& curl_library() {
    static const auto loaded = load();
    return loaded;
}

}  // namespace framework
