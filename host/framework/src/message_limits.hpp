#pragma once
// Bounds on what a page may send in one message, checked on the raw text before it is read:
// reading, copying and writing a JSON value recurse once per level of nesting.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace framework {

inline constexpr std::size_t max_message_bytes = 8 * 1024 * 1024;
inline constexpr std::size_t max_message_depth = 256;

// Why the message is refused, or nothing when it is within the bounds. Takes time linear in the
// text and fixed stack, whatever the text holds.
std::optional<std::string> message_over_limits(std::string_view text);

}  // namespace framework
