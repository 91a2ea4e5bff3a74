#pragma once
// Lower case for ASCII letters only: schemes, host names, key names and file extensions compare
// so, whatever the process's locale.

#include <string>
#include <string_view>

namespace framework {

inline std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

}  // namespace framework
