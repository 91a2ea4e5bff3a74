#include "conf/app_conf_reader.hpp"

#include <array>
#include <optional>

#include <fmt/format.h>

#include "base/debug_text.hpp"
#include "conf/app_conf_fields.hpp"
#include "conf/json_scanner.hpp"

namespace kelmo::conf {

std::string short_form(const ParseError& error) {
    return fmt::format("{} at line {} column {}", error.message, error.line, error.column);
}

std::string detailed_form(const ParseError& error) {
    return fmt::format("Error({}, line: {}, column: {})", base::debug_quoted(error.message), error.line,
                       error.column);
}

namespace {

class RecordReader {
public:
    explicit RecordReader(std::string_view text) : in_(text) {}

    std::expected<AppConf, ParseError> read() {
        if (!read_record() || !at_end()) {
            return std::unexpected(in_.error());
        }
        return conf_;
    }

private:
    bool read_record() {
        const auto c = in_.peek();
        if (!c) {
            return in_.fail_at_end("EOF while parsing a value");
        }
        if (*c == '{') {
            return read_object();
        }
        if (*c == '[') {
            return read_array();
        }
        return wrong_type("struct AppConf");
    }

    bool at_end() {
        return !in_.peek() || in_.fail_peeked("trailing characters");
    }

    bool wrong_type(std::string_view expected) {
        std::string found;
        if (!in_.describe_value(found)) {
            return false;
        }
        return in_.fail(fmt::format("invalid type: {}, expected {}", found, expected));
    }

    bool read_member(const Field& field) {
        return std::visit([&](auto pointer) { return read_value(conf_.*pointer); }, field.member);
    }

    bool read_value(std::string& out) {
        return in_.peek() == '"' ? in_.read_string(out) : wrong_type("a string");
    }

    bool read_value(bool& out) {
        const auto c = in_.peek();
        if (c != 't' && c != 'f') {
            return wrong_type("a boolean");
        }
        out = *c == 't';
        return in_.read_literal(out ? "true" : "false");
    }

    bool read_value(double& out) {
        const auto c = in_.peek();
        if (!c || (*c != '-' && (*c < '0' || *c > '9'))) {
            return wrong_type("f64");
        }
        return in_.read_number(out);
    }

    static std::optional<std::size_t> field_index(std::string_view key) {
        for (std::size_t i = 0; i < app_conf_fields.size(); ++i) {
            if (app_conf_fields[i].key == key) {
                return i;
            }
        }
        return std::nullopt;
    }

    bool read_object() {
        in_.take();
        std::array<bool, app_conf_fields.size()> seen{};
        std::string key;
        auto c = in_.peek();
        if (c == '}') {
            in_.take();
            return all_present(seen);
        }
        while (true) {
            if (!c) {
                return in_.fail_at_end("EOF while parsing an object");
            }
            if (*c != '"') {
                return in_.fail_peeked("key must be a string");
            }
            if (!in_.read_string(key)) {
                return false;
            }
            const auto index = field_index(key);
            if (index && seen[*index]) {
                return in_.fail(fmt::format("duplicate field `{}`", key));
            }
            const auto colon = in_.peek();
            if (!colon) {
                return in_.fail_at_end("EOF while parsing an object");
            }
            if (*colon != ':') {
                return in_.fail_peeked("expected `:`");
            }
            in_.take();
            if (index) {
                seen[*index] = true;
                if (!read_member(app_conf_fields[*index])) {
                    return false;
                }
            } else if (!in_.skip_value()) {
                return false;
            }
            const auto next = in_.peek();
            if (!next) {
                return in_.fail_at_end("EOF while parsing an object");
            }
            if (*next == '}') {
                in_.take();
                return all_present(seen);
            }
            if (*next != ',') {
                return in_.fail_peeked("expected `,` or `}`");
            }
            in_.take();
            c = in_.peek();
            if (c == '}') {
                return in_.fail_peeked("trailing comma");
            }
        }
    }

    bool all_present(const std::array<bool, app_conf_fields.size()>& seen) {
        for (std::size_t i = 0; i < seen.size(); ++i) {
            if (!seen[i]) {
                return in_.fail(fmt::format("missing field `{}`", app_conf_fields[i].key));
            }
        }
        return true;
    }

    bool read_array() {
        in_.take();
        for (std::size_t i = 0; i < app_conf_fields.size(); ++i) {
            const auto c = in_.peek();
            if (!c) {
                return in_.fail_at_end("EOF while parsing a list");
            }
            if (*c == ']') {
                in_.take();
                return in_.fail(fmt::format(
                    "invalid length {}, expected struct AppConf with 9 elements", i));
            }
            if (i > 0) {
                if (*c != ',') {
                    return in_.fail_peeked("expected `,` or `]`");
                }
                in_.take();
                if (in_.peek() == ']') {
                    return in_.fail_peeked("trailing comma");
                }
            }
            if (!read_member(app_conf_fields[i])) {
                return false;
            }
        }
        const auto c = in_.peek();
        if (!c) {
            return in_.fail_at_end("EOF while parsing a list");
        }
        if (*c == ']') {
            in_.take();
            return true;
        }
        if (*c == ',') {
            in_.take();
            if (in_.peek() == ']') {
                return in_.fail_peeked("trailing comma");
            }
        }
        return in_.fail_peeked("trailing characters");
    }

    JsonScanner in_;
    AppConf conf_;
};

}  // namespace

std::expected<AppConf, ParseError> parse_app_conf(std::string_view text) {
    return RecordReader(text).read();
}

}  // namespace kelmo::conf
