#pragma once
// What a fuzz target asserts: a property that does not hold ends the run with the input kept.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace kelmo::fuzz {

inline void check(bool ok, const char* what, std::string_view detail = {}) {
    if (!ok) {
        std::fprintf(stderr, "%s\n%.*s\n", what, static_cast<int>(detail.size()), detail.data());
        std::abort();
    }
}

}  // namespace kelmo::fuzz
