/*
 * Escapes a text byte by byte into a quoted JSON string; UTF-8 sequences pass through untouched
 * because none of their bytes match an escape.
 */
#include "conf/text_escape.hpp"

#include <fmt/format.h>

namespace kelmo::conf {

std::string json_quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char ch : text) {
        switch (ch) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                // Without the cast, bytes from 0x80 up would be negative where char is signed and
                // be escaped as controls.
                if (static_cast<unsigned char>(ch) < 0x20) {
                    out += fmt::format("\\u{:04x}", static_cast<unsigned>(ch));
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace kelmo::conf
