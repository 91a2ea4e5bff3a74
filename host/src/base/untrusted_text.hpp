#pragma once
// What a page or a remote server sent, made fit to stand in a log line: it can neither start a
// line of its own nor fill the log.

#include <cstddef>
#include <string>
#include <string_view>

namespace kelmo::base {

inline constexpr std::size_t untrusted_text_limit = 1024;

// text with its control characters, other unprintable characters and bytes that are not UTF-8
// escaped as debug text shows them; when longer than limit bytes, cut there (never inside a
// character) and marked with the size of the whole.
std::string loggable(std::string_view text, std::size_t limit = untrusted_text_limit);

}  // namespace kelmo::base
