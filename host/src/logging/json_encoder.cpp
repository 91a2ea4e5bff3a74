#include <fmt/format.h>

#include "logging/date_format.hpp"
#include "logging/encoder.hpp"
#include "logging/level_filter.hpp"
#include "logging/thread_info.hpp"
#include "base/utf8.hpp"

namespace kelmo::logging {

namespace {

// A JSON string; ill-formed UTF-8 becomes U+FFFD so that every line stays valid JSON.
void append_string(std::string& out, std::string_view text) {
    std::string repaired;
    if (!base::is_valid_utf8(text)) {
        repaired = base::to_utf8_lossy(text);
        text = repaired;
    }
    out += '"';
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        out.append(text.substr(run, i - run));
        run = i + 1;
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
