#pragma once
// UTF-8 as the framework reads text from outside: servers, programs and signature files.

#include <string>
#include <string_view>

namespace framework {

// True when bytes are well-formed UTF-8: no overlong forms, surrogates or code points above
// U+10FFFF.
bool is_utf8(std::string_view bytes);

// bytes with every byte that starts no well-formed sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view bytes);

}  // namespace framework
