#pragma once
// A line pattern as its parser leaves it: pieces of text, formatters and their width specs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logging/date_format.hpp"

namespace kelmo::logging {

enum class PieceKind : std::uint8_t {
    text, date, level, message, module, file, line, target, thread_name, thread_id, pid, newline,
    mdc, highlight, group, error,
};

// [fill][<|>][-][min][.max]
struct PieceSpec {
    std::string fill = " ";
    bool right = false;
    bool from_start = false;
    std::optional<std::size_t> min;
    std::optional<std::size_t> max;
};

struct Piece {
    PieceKind kind = PieceKind::text;
    std::string text;  // text, error message, mdc default
    std::optional<PieceSpec> spec;
    std::optional<DateFormat> date;
    std::vector<Piece> children;
};

// The pattern's pieces; a formatter that cannot be read becomes a piece of kind error.
std::vector<Piece> parse_pattern(std::string_view text);

}  // namespace kelmo::logging
