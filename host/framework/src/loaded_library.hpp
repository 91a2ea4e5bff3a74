#pragma once
// A system library opened the first time it is needed instead of with the program: every
// library the program links is loaded and bound at each start, before main, whether the run
// uses it or not.

#include <expected>

#include <framework/error.hpp>

namespace framework {

class LoadedLibrary {
public:
    // Any thread. The library by its versioned file name ("libcurl.so.4"); it stays loaded for
    // the life of the process.
    static std::expected<LoadedLibrary, Error> open(const char* soname);

    // Points fn at the function of that name in the library or the libraries it loaded; false
    // when there is none.
    template <typename Fn>
    bool bind(const char* name, Fn*& fn) const {
        fn = reinterpret_cast<Fn*>(find(name));
        return fn != nullptr;
    }

private:
    explicit LoadedLibrary(void* handle) : handle_(handle) {}
    void* find(const char* name) const;

    void* handle_;
};

}  // namespace framework
