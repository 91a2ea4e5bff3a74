#include "message_limits.hpp"

#include <fmt/format.h>

namespace framework {

std::optional<std::string> message_over_limits(std::string_view text) {
    if (text.size() > max_message_bytes) {
        return fmt::format("call refused: the message is larger than {} bytes", max_message_bytes);
    }
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (in_string) {
            if (c == '\\') {
                ++at;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > max_message_depth) {
                return fmt::format("call refused: the message is nested deeper than {} levels", max_message_depth);
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::nullopt;
}

}  // namespace framework
