#include "conf/json_scanner.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <charconv>
#include <locale.h>
#include <vector>

#include <fmt/format.h>

#include "base/debug_text.hpp"
#include "base/utf8.hpp"
#include "conf/number_text.hpp"

namespace kelmo::conf {

namespace {

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string eof_inside(char closer) {
    return closer == ']' ? "EOF while parsing a list" : "EOF while parsing an object";
}

// Conversion in the C locale: the program's own locale may use a decimal comma.
double to_double(std::string_view lexeme) {
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    const std::string copy(lexeme);
    return strtod_l(copy.c_str(), nullptr, c_locale);
}

template <typename Int>
std::optional<Int> to_integer(std::string_view lexeme) {
    Int value{};
    const auto [end, ec] = std::from_chars(lexeme.data(), lexeme.data() + lexeme.size(), value);
    if (ec != std::errc{} || end != lexeme.data() + lexeme.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<char> JsonScanner::peek() {
    while (pos_ < text_.size() && is_white(text_[pos_])) {
        ++pos_;
    }
    if (pos_ == text_.size()) {
        return std::nullopt;
    }
    return text_[pos_];
}

bool JsonScanner::fail(std::string message) {
    message_ = std::move(message);
    failed_at_ = pos_;
    return false;
}

bool JsonScanner::fail_peeked(std::string message) {
    message_ = std::move(message);
    failed_at_ = pos_ + 1;
    return false;
}

bool JsonScanner::fail_at_end(std::string message) {
    message_ = std::move(message);
    failed_at_ = text_.size();
    return false;
}

ParseError JsonScanner::error() const {
    ParseError e{message_, 1, 0};
    const std::size_t end = std::min(failed_at_, text_.size());
    for (std::size_t i = 0; i < end; ++i) {
        if (text_[i] == '\n') {
            ++e.line;
            e.column = 0;
        } else {
            ++e.column;
        }
    }
    return e;
}

bool JsonScanner::read_hex4(char32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos_ == text_.size()) {
            return fail_at_end("EOF while parsing a string");
        }
        const char c = text_[pos_];
        int digit = 0;
        if (is_digit(c)) {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return fail_peeked("invalid escape");
        }
        ++pos_;
        out = out * 16 + static_cast<char32_t>(digit);
    }
    return true;
}

// After the backslash.
bool JsonScanner::read_escape(std::string& out) {
    if (pos_ == text_.size()) {
        return fail_at_end("EOF while parsing a string");
    }
    const char c = text_[pos_++];
    switch (c) {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': break;
        default: return fail("invalid escape");
    }
    char32_t unit = 0;
    if (!read_hex4(unit)) {
        return false;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        return fail("lone leading surrogate in hex escape");
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (text_.size() - pos_ < 2 || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') {
            return pos_ == text_.size() ? fail_at_end("EOF while parsing a string")
                                        : fail("lone leading surrogate in hex escape");
        }
        pos_ += 2;
        char32_t low = 0;
        if (!read_hex4(low)) {
            return false;
        }
        if (low < 0xDC00 || low > 0xDFFF) {
            return fail("invalid unicode code point");
        }
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    base::append_utf8(out, unit);
    return true;
}

bool JsonScanner::read_string(std::string& out) {
    out.clear();
    ++pos_;
    while (true) {
        if (pos_ == text_.size()) {
            return fail_at_end("EOF while parsing a string");
        }
        const char c = text_[pos_];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"') {
            ++pos_;
            return true;
        }
        if (c == '\\') {
            ++pos_;
            if (!read_escape(out)) {
                return false;
            }
        } else if (byte < 0x20) {
            return fail_peeked("control character (\\u0000-\\u001F) found while parsing a string");
        } else if (byte < 0x80) {
            out += c;
            ++pos_;
        } else {
            const auto cp = base::decode_utf8(text_, pos_);
            if (!cp) {
                return fail_peeked("invalid unicode code point");
            }
            out.append(text_.substr(pos_, cp->length));
            pos_ += cp->length;
        }
    }
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool JsonScanner::scan_number(std::string_view& lexeme) {
    const std::size_t start = pos_;
    const auto digits = [&]() {
        if (pos_ == text_.size()) {
            return fail_at_end("EOF while parsing a value");
        }
        if (!is_digit(text_[pos_])) {
            return fail_peeked("invalid number");
        }
        while (pos_ < text_.size() && is_digit(text_[pos_])) {
            ++pos_;
        }
        return true;
    };
    if (text_[pos_] == '-') {
        ++pos_;
    }
    if (pos_ < text_.size() && text_[pos_] == '0') {
        ++pos_;
        if (pos_ < text_.size() && is_digit(text_[pos_])) {
            return fail_peeked("invalid number");
        }
    } else if (!digits()) {
        return false;
    }
    if (pos_ < text_.size() && text_[pos_] == '.') {
        ++pos_;
        if (!digits()) {
            return false;
        }
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        ++pos_;
        if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) {
            ++pos_;
        }
        if (!digits()) {
            return false;
        }
    }
    lexeme = text_.substr(start, pos_ - start);
    return true;
}

bool JsonScanner::read_number(double& out) {
    std::string_view lexeme;
    if (!scan_number(lexeme)) {
        return false;
    }
    out = to_double(lexeme);
    if (std::isinf(out)) {
        return fail("number out of range");
    }
    return true;
}

bool JsonScanner::read_literal(std::string_view word) {
    ++pos_;
    for (const char expected : word.substr(1)) {
        if (pos_ == text_.size()) {
            return fail_at_end("EOF while parsing a value");
        }
        if (text_[pos_++] != expected) {
            return fail("expected ident");
        }
    }
    return true;
}

bool JsonScanner::describe_value(std::string& out) {
    const auto c = peek();
    if (!c) {
        return fail_at_end("EOF while parsing a value");
    }
    switch (*c) {
        case '"': {
            std::string text;
            if (!read_string(text)) {
                return false;
            }
            out = "string " + base::debug_quoted(text);
            return true;
        }
        case 't':
        case 'f':
            if (!read_literal(*c == 't' ? "true" : "false")) {
                return false;
            }
            out = fmt::format("boolean `{}`", *c == 't');
            return true;
        case 'n':
            if (!read_literal("null")) {
                return false;
            }
            out = "null";
            return true;
        case '[': out = "sequence"; return true;
        case '{': out = "map"; return true;
        default: break;
    }
    if (*c != '-' && !is_digit(*c)) {
        return fail_peeked("expected value");
    }
    std::string_view lexeme;
    if (!scan_number(lexeme)) {
        return false;
    }
    if (lexeme.find_first_of(".eE") == std::string_view::npos) {
        if (const auto u = to_integer<std::uint64_t>(lexeme)) {
            out = fmt::format("integer `{}`", *u);
            return true;
        }
        if (const auto i = to_integer<std::int64_t>(lexeme)) {
            out = fmt::format("integer `{}`", *i);
            return true;
        }
    }
    const double value = to_double(lexeme);
    if (std::isinf(value)) {
        return fail("number out of range");
    }
    out = fmt::format("floating point `{}`", debug_number_text(value));
    return true;
}

// Inside an object that is being skipped: the next byte opens a key.
bool JsonScanner::read_key_and_colon() {
    const auto c = peek();
    if (!c) {
        return fail_at_end("EOF while parsing an object");
    }
    if (*c != '"') {
        return fail_peeked("key must be a string");
    }
    std::string key;
    if (!read_string(key)) {
        return false;
    }
    const auto colon = peek();
    if (!colon) {
        return fail_at_end("EOF while parsing an object");
    }
    if (*colon != ':') {
        return fail_peeked("expected `:`");
    }
    take();
    return true;
}

bool JsonScanner::skip_value() {
    std::vector<char> closers;
    std::string scratch;
    while (true) {
        // a value is expected here
        const auto c = peek();
        if (!c) {
            return fail_at_end("EOF while parsing a value");
        }
        bool opened = false;
        if (*c == '[' || *c == '{') {
            take();
            const char closer = *c == '[' ? ']' : '}';
            const auto next = peek();
            if (!next) {
                return fail_at_end(eof_inside(closer));
            }
            if (*next == closer) {
                take();
            } else {
                if (closer == '}' && !read_key_and_colon()) {
                    return false;
                }
                closers.push_back(closer);
                opened = true;
            }
        } else if (*c == '"') {
            if (!read_string(scratch)) {
                return false;
            }
        } else if (*c == 't' || *c == 'f' || *c == 'n') {
            if (!read_literal(*c == 't' ? "true" : *c == 'f' ? "false" : "null")) {
                return false;
            }
        } else if (*c == '-' || is_digit(*c)) {
            // skipped numbers are never built, so only their form counts
            std::string_view lexeme;
            if (!scan_number(lexeme)) {
                return false;
            }
        } else {
            return fail_peeked("expected value");
        }
        if (opened) {
            continue;
        }
        // after a value: close containers until a comma asks for the next value
        while (true) {
            if (closers.empty()) {
                return true;
            }
            const char closer = closers.back();
            const auto next = peek();
            if (!next) {
                return fail_at_end(eof_inside(closer));
            }
            if (*next == closer) {
                take();
                closers.pop_back();
                continue;
            }
            if (*next != ',') {
                return fail_peeked(closer == ']' ? "expected `,` or `]`" : "expected `,` or `}`");
            }
            take();
            if (peek() == closer) {
                return fail_peeked("trailing comma");
            }
            if (closer == '}' && !read_key_and_colon()) {
                return false;
            }
            break;
        }
    }
}

}  // namespace kelmo::conf
