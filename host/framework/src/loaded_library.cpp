#include "loaded_library.hpp"

#include <dlfcn.h>

namespace framework {

std::expected<LoadedLibrary, Error> LoadedLibrary::open(const char* soname) {
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        return std::unexpected(Error{fmt::format("{} cannot be loaded: {}", soname, why ? why : "unknown")});
    }
    return LoadedLibrary(handle);
}

void* LoadedLibrary::find(const char* name) const { return dlsym(handle_, name); }

}  // namespace framework
