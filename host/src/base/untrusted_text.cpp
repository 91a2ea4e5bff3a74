#include "base/untrusted_text.hpp"

#include <fmt/format.h>

#include "base/debug_text.hpp"
#include "base/utf8.hpp"

namespace kelmo::base {

std::string loggable(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        return unprintable_escaped(text);
    }
    std::size_t cut = limit;
    // At most three continuation bytes follow a character's first byte.
    for (int back = 0; back < 3 && cut > 0 && is_continuation_byte(text[cut]); ++back) {
        --cut;
    }
    return fmt::format("{}…[cut, {} bytes in all]", unprintable_escaped(text.substr(0, cut)), text.size());
}

}  // namespace kelmo::base
