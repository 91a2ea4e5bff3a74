#pragma once
// libzip, loaded the first time an update package is unpacked. With it comes OpenSSL's libcrypto,
// which would otherwise be loaded and bound at every start, before the first window, for a
// reader that only an update's install uses.

#include <zip.h>

#include <expected>

#include <framework/error.hpp>

namespace framework::updater {

// The functions of libzip that the package reader calls.
struct ZipLibrary {
    decltype(&::zip_source_buffer_create) source_buffer_create;
    decltype(&::zip_source_free) source_free;
    decltype(&::zip_open_from_source) open_from_source;
    decltype(&::zip_discard) discard;
    decltype(&::zip_get_num_entries) get_num_entries;
    decltype(&::zip_get_name) get_name;
    decltype(&::zip_fopen_index) fopen_index;
    decltype(&::zip_fread) fread;
    decltype(&::zip_fclose) fclose;
    decltype(&::zip_strerror) strerror;
    decltype(&::zip_file_strerror) file_strerror;
    decltype(&::zip_error_init) error_init;
    decltype(&::zip_error_fini) error_fini;
    decltype(&::zip_error_strerror) error_strerror;
};

// Any thread: loaded by the first call, once for the life of the process; the reason when the
// library cannot be loaded.
const std::expected<ZipLibrary, Error>& zip_library();

}  // namespace framework::updater
