#include <cstdint>
#include <cstring>

#include <fmt/format.h>

#include "logging/date_format.hpp"
#include "logging/encoder.hpp"
#include "logging/level_filter.hpp"
#include "logging/thread_info.hpp"
#include "base/utf8.hpp"

namespace kelmo::logging {

namespace {

// Whether none of eight bytes needs a look of its own: a control character, a quotation mark,
// a backslash, or a byte of a character beyond ASCII.
bool plain_bytes(std::uint64_t w) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    const auto has_zero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    const auto below_space = (w - 0x20 * ones) & ~w & highs;
    return ((w & highs) | below_space | has_zero(w ^ ('"' * ones)) | has_zero(w ^ ('\\' * ones))) == 0;
}

// A JSON string; ill-formed UTF-8 becomes U+FFFD so that every line stays valid JSON. One pass
// both checks and escapes, eight plain bytes at a time.
void append_string(std::string& out, std::string_view text) {
    const auto start = out.size();
    out += '"';
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::uint64_t word;
        if (text.size() - i >= sizeof word) {
            std::memcpy(&word, text.data() + i, sizeof word);
            if (plain_bytes(word)) {
                i += sizeof word;
                continue;
            }
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const auto point = base::decode_utf8(text, i);
            if (!point) {
                out.resize(start);
                append_string(out, base::to_utf8_lossy(text));
                return;
            }
            i += point->length;
            continue;
        }
        if (c >= 0x20 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        out.append(text.substr(run, i - run));
        run = ++i;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default: fmt::format_to(std::back_inserter(out), "\\u{:04x}", c); break;
        }
    }
    out.append(text.substr(run));
    out += '"';
}

}  // namespace

void encode_json(const log::Record& record, std::string& out) {
    static const DateFormat rfc3339("%+", false);
    out += "{\"time\":\"";
    rfc3339.write(record.time, out);
    out += "\",\"message\":";
    append_string(out, record.message);
    out += ",\"module_path\":";
    append_string(out, record.module_path);
    out += ",\"file\":";
    append_string(out, record.file);
    out += ",\"line\":";
    out += fmt::format_int(record.line).c_str();
    out += ",\"level\":\"";
    out += level_name(record.level);
    out += "\",\"target\":";
    append_string(out, record.target);
    out += ",\"thread\":";
    append_string(out, current_thread_name());
    out += ",\"thread_id\":";
    out += fmt::format_int(current_thread_id()).c_str();
    out += ",\"mdc\":{}}\r\n";
}

}  // namespace kelmo::logging
