#pragma once
// Turns a record into the bytes of its line: by a compiled pattern, or as one JSON object.

#include <optional>
#include <string>

#include "logging/config.hpp"
#include "logging/log.hpp"
#include "logging/pattern.hpp"

namespace kelmo::logging {

// {"time":…,"message":…,"module_path":…,"file":…,"line":…,"level":…,"target":…,"thread":…,
// "thread_id":…,"mdc":{}} and the line break a pattern's {n} writes; the time in RFC 3339 local
// time. The log API carries no mapped context, so "mdc" is always empty.
void encode_json(const log::Record& record, std::string& out);

class Encoder {
public:
    explicit Encoder(const EncoderConfig& config) {
        if (const auto* p = std::get_if<PatternEncoder>(&config)) {
            pattern_.emplace(p->pattern);
        }
    }

    // Appends the record's line to `out`; colour codes only when `colour` and a pattern asks.
    void encode(const log::Record& record, bool colour, std::string& out) const {
        if (pattern_) {
            pattern_->format(record, colour, out);
        } else {
            encode_json(record, out);
        }
    }

private:
    std::optional<Pattern> pattern_;  // empty: JSON
};

}  // namespace kelmo::logging
