#pragma once
// libcurl, loaded and set up the first time a transfer or an address check needs it. With it
// come its TLS, SSH, LDAP and Kerberos libraries, which would otherwise be loaded and bound at
// every start, before the first window, for a client that most starts use seconds later or
// never.

#include <curl/curl.h>

#include <expected>

#include <framework/error.hpp>

namespace framework {

// The functions of libcurl that the framework calls.
struct CurlLibrary {
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_multi_wakeup) multi_wakeup;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_url) url;
    decltype(&::curl_url_cleanup) url_cleanup;
    decltype(&::curl_url_set) url_set;
    decltype(&::curl_url_get) url_get;
    decltype(&::curl_free) free;
};

// Any thread: loaded and set up by the first call, once for the life of the process; the
// reason when the library cannot be loaded or set up.
const std::expected<CurlLibrary, Error>& curl_library();

}  // namespace framework
