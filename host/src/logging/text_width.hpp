#pragma once
// Widths of log text in grapheme clusters; colour sequences (ESC [ ... m) count nothing.

#include <cstddef>
#include <string>
#include <string_view>

namespace kelmo::logging {

std::size_t text_width(std::string_view text);

// Keeps at most `max` clusters of text[from..], dropping them from the start or from the end;
// colour sequences in the dropped part stay so that styles still open and close.
void truncate_width(std::string& text, std::size_t from, std::size_t max, bool from_start);

}  // namespace kelmo::logging
