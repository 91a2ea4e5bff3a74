#pragma once
// Strict UTF-8 decoding (no overlong forms, no surrogates, nothing above U+10FFFF).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kelmo::base {

struct CodePoint {
    char32_t value;
    std::size_t length;  // bytes taken from the text
};

// The code point that starts at `at`, or nothing when the bytes there are not UTF-8.
std::optional<CodePoint> decode_utf8(std::string_view text, std::size_t at);

bool is_valid_utf8(std::string_view text);

// True for the bytes that go on a character begun before them (10xxxxxx).
constexpr bool is_continuation_byte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u; }

void append_utf8(std::string& out, char32_t value);

// The text with every ill-formed part replaced by one U+FFFD; a part is the longest start of a
// sequence that could still have been well formed, or else a single byte.
std::string to_utf8_lossy(std::string_view text);

}  // namespace kelmo::base
