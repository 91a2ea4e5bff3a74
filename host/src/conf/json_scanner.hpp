#pragma once
// Strict JSON lexing over one text: white space, strings, numbers and literals, skipping whole
// values without recursion, and the position of the first failure.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "conf/app_conf_reader.hpp"

namespace kelmo::conf {

class JsonScanner {
public:
    explicit JsonScanner(std::string_view text) : text_(text) {}

    // Skips white space and returns the next byte without taking it; nothing at the end.
    std::optional<char> peek();
    void take() { ++pos_; }

    // Each failure returns false so that callers can `return fail(...)`. The position is that
    // of the last byte taken, of the byte just peeked, or of the end of the text.
    bool fail(std::string message);
    bool fail_peeked(std::string message);
    bool fail_at_end(std::string message);
    ParseError error() const;

    // The next byte is the opening quotation mark.
    bool read_string(std::string& out);
    // The next byte is a minus sign or a digit; the number must fit a double.
    bool read_number(double& out);
    // The next byte starts `word` (true, false or null).
    bool read_literal(std::string_view word);
    // Reads over one value of any kind and depth, keeping its place on a heap stack.
    bool skip_value();
    // Reads the next value far enough to name it in a type failure: `string "x"`,
    // ``integer `1` ``, ``floating point `1.5` ``, ``boolean `true` ``, `null`, `map`, `sequence`.
    bool describe_value(std::string& out);

private:
    bool scan_number(std::string_view& lexeme);
    bool read_hex4(char32_t& out);
    bool read_escape(std::string& out);
    bool read_key_and_colon();

    std::string_view text_;
    std::size_t pos_ = 0;
    std::string message_;
    std::size_t failed_at_ = 0;
};

}  // namespace kelmo::conf
