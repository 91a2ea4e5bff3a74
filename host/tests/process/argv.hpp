#pragma once
// The argument and environment arrays that posix_spawn takes, over strings the caller keeps.
// Shared by the process tests and the start-up benchmark.

#include <string>
#include <vector>

namespace kelmo::process_test {

// Null-terminated; valid while texts lives unchanged.
inline std::vector<char*> c_strings(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& text : texts) {
        out.push_back(text.data());
    }
    out.push_back(nullptr);
    return out;
}

}  // namespace kelmo::process_test
