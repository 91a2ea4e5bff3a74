#include "updater/zip_library.hpp"

#include "loaded_library.hpp"

namespace framework::updater {
namespace {

bool bind_all(const LoadedLibrary& so, ZipLibrary& z) {
    return so.bind("zip_source_buffer_create", z.source_buffer_create) && so.bind("zip_source_free", z.source_free) &&
           so.bind("zip_open_from_source", z.open_from_source) && so.bind("zip_discard", z.discard) &&
           so.bind("zip_get_num_entries", z.get_num_entries) && so.bind("zip_get_name", z.get_name) &&
           so.bind("zip_fopen_index", z.fopen_index) && so.bind("zip_fread", z.fread) &&
           so.bind("zip_fclose", z.fclose) && so.bind("zip_strerror", z.strerror) &&
           so.bind("zip_file_strerror", z.file_strerror) && so.bind("zip_error_init", z.error_init) &&
           so.bind("zip_error_fini", z.error_fini) && so.bind("zip_error_strerror", z.error_strerror);
}

std::expected<ZipLibrary, Error> load() {
    constexpr const char* soname = "libzip.so.4";
    auto so = LoadedLibrary::open(soname);
    if (!so) {
        return std::unexpected(so.error());
    }
    ZipLibrary zip{};
    if (!bind_all(*so, zip)) {
        return std::unexpected(Error{fmt::format("{} lacks a function the package reader calls", soname)});
    }
    return zip;
}

}  // namespace

const std::expected<ZipLibrary, Error>& zip_library() {
    static const auto loaded = load();
    return loaded;
}

}  // namespace framework::updater
