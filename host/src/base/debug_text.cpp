#include "base/debug_text.hpp"

#include <cstdint>

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "base/utf8.hpp"

namespace kelmo::base {

namespace {

// Escaped: every combining mark (spacing ones included) and every other character that extends
// the one before it, and every character without a visible form of its own: controls, format
// characters, surrogates, private use, unassigned code points and separators other than the
// space. The classes are the Unicode tables' as ICU carries them.
bool printable(char32_t c) {
    const auto code = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(code, UCHAR_GRAPHEME_EXTEND)) {
        return false;
    }
    switch (u_charType(code)) {
        case U_NON_SPACING_MARK:
        case U_COMBINING_SPACING_MARK:
        case U_ENCLOSING_MARK:
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
            return false;
        case U_SPACE_SEPARATOR:
            return c == U' ';
        default:
            return true;
    }
}

// Between quotes the quotation mark and the backslash are escaped as well, so that the end of
// the text and its escapes cannot be mistaken.
void append_escaped(std::string& out, std::string_view text, bool in_quotes) {
    for (std::size_t at = 0; at < text.size();) {
        const auto cp = decode_utf8(text, at);
        if (!cp) {
            out += fmt::format("\\x{:02X}", static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        const char32_t c = cp->value;
        switch (c) {
            case U'"': out += in_quotes ? "\\\"" : "\""; break;
            case U'\\': out += in_quotes ? "\\\\" : "\\"; break;
            case U'\t': out += "\\t"; break;
            case U'\r': out += "\\r"; break;
            case U'\n': out += "\\n"; break;
            case U'\0': out += "\\0"; break;
            default:
                if (printable(c)) {
                    out.append(text.substr(at, cp->length));
                } else {
                    out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
                }
        }
        at += cp->length;
    }
}

}  // namespace

std::string debug_quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    append_escaped(out, text, true);
    out += '"';
    return out;
}

std::string unprintable_escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_escaped(out, text, false);
    return out;
}

std::string quoted_path(const std::filesystem::path& path) { return debug_quoted(path.native()); }

}  // namespace kelmo::base
