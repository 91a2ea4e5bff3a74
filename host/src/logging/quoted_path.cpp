#include "logging/quoted_path.hpp"

#include <fmt/format.h>

namespace kelmo::logging {

namespace {

// Length of the valid UTF-8 sequence at i, or 0.
std::size_t utf8_length(const std::string& s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the length: 0xC3 >> 5 is 0x6, so 2. ASCII and stray
    // continuation bytes give 0.
    const std::size_t len = (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return len;
}

}  // namespace

std::string quoted_path(const std::filesystem::path& path) {
    const auto& s = path.native();
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        switch (c) {
            // `continue` belongs to the for loop, so an escaped character skips the range checks
            // below.
            case '"': out += "\\\""; continue;
            case '\\': out += "\\\\"; continue;
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            case '\t': out += "\\t"; continue;
            case '\0': out += "\\0"; continue;
            default: break;
        }
        if (c < 0x20 || c == 0x7F) {
            out += fmt::format("\\u{{{:x}}}", c);
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (const auto len = utf8_length(s, i)) {
            out.append(s, i, len);
            // The loop's own ++i steps over the sequence's last byte.
            i += len - 1;
        } else {
            out += fmt::format("\\x{:02X}", c);
        }
    }
    out += '"';
    return out;
}

}  // namespace kelmo::logging
