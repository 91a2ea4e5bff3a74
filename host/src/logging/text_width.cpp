/*
 * Counts and cuts text by what a reader sees as one character. for_each_unit() splits the text
 * into colour sequences and clusters, and both public functions work from its callbacks. Plain
 * ASCII, where bytes and clusters coincide, takes a shortcut around that walk.
 */
#include "logging/text_width.hpp"

#include <cstdint>

#include "base/utf8.hpp"

namespace kelmo::logging {

namespace {

// A byte that is not UTF-8 counts as one character of its own.
base::CodePoint decode(std::string_view s, std::size_t i) {
    // The length of 1 keeps the walk advancing over broken input.
    return base::decode_utf8(s, i).value_or(base::CodePoint{0xFFFD, 1});
}

// Code points that never begin a cluster: combining marks, joiners, selectors, modifiers.
bool is_extend(char32_t c) {
    struct Range {
        char32_t lo, hi;
    };
    static constexpr Range ranges[] = {
        {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF},
        {0x05C1, 0x05C2}, {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A},
        {0x064B, 0x065F}, {0x0670, 0x0670}, {0x06D6, 0x06DC}, {0x06DF, 0x06E4},
        {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0900, 0x0903}, {0x093A, 0x094F},
        {0x0951, 0x0957}, {0x0962, 0x0963}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A},
        {0x0E47, 0x0E4E}, {0x1160, 0x11FF}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
        {0x200C, 0x200D}, {0x20D0, 0x20FF}, {0x302A, 0x302F}, {0x3099, 0x309A},
        {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0x1F3FB, 0x1F3FF}, {0xE0020, 0xE007F},
        {0xE0100, 0xE01EF},
    };
    // No range starts lower, so Latin text skips the search.
    if (c < 0x0300) {
        return false;
    }
    for (const auto& r : ranges) {
        if (c >= r.lo && c <= r.hi) {
            return true;
        }
    }
    return false;
}

bool is_regional_indicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

// Length of the colour sequence at i, or 0 when there is none.
std::size_t escape_at(std::string_view s, std::size_t i) {
    if (s[i] != '\x1b' || i + 1 >= s.size() || s[i + 1] != '[') {
        return 0;
    }
    for (std::size_t k = i + 2; k < s.size(); ++k) {
        const auto b = static_cast<unsigned char>(s[k]);
        // A byte from 0x40 to 0x7E ends the sequence: for ESC [ 3 1 m, k - i is 4 at the m and the
        // length is 5.
        if (b >= 0x40 && b <= 0x7E) {
            return k - i + 1;
        }
        if (b < 0x20 || b > 0x3F) {
            return 0;
        }
    }
    return 0;
}

// Calls unit(begin, end, is_escape) for every colour sequence and every cluster in order.
template <typename F>
void for_each_unit(std::string_view s, F&& unit) {
    std::size_t i = 0;
    while (i < s.size()) {
        if (const auto esc = escape_at(s, i)) {
            unit(i, i + esc, true);
            i += esc;
            continue;
        }
        const auto begin = i;
        auto prev = decode(s, i);
        i += prev.length;
        // Regional indicators pair up into flags, so four in a row make two clusters; the flag is
        // cleared once anything has joined.
        auto ri_pair_open = is_regional_indicator(prev.value);
        while (i < s.size()) {
            const auto next = decode(s, i);
            // A zero width joiner (0x200D) also pulls in the code point after it, so emoji linked
            // by joiners stay one cluster.
            const bool joins = is_extend(next.value) || prev.value == 0x200D ||
                               (prev.value == '\r' && next.value == '\n') ||
                               (ri_pair_open && is_regional_indicator(next.value));
            if (!joins) {
                break;
            }
            ri_pair_open = false;
            prev = next;
            i += next.length;
        }
        unit(begin, i, false);
    }
}

// Plain ASCII without colour sequences: one cluster per byte, apart from CR LF.
bool is_plain(std::string_view s) {
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        // CR is excluded because CR LF is one cluster: `a\r\n` has three bytes but width 2.
        if (b >= 0x80 || b == 0x1b || b == '\r') {
            return false;
        }
    }
    return true;
}

}  // namespace

std::size_t text_width(std::string_view text) {
    if (is_plain(text)) {
        return text.size();
    }
    std::size_t n = 0;
    for_each_unit(text, [&](std::size_t, std::size_t, bool escape) { n += escape ? 0 : 1; });
    return n;
}

// `from` must not exceed the text's size, or substr throws.
void truncate_width(std::string& text, std::size_t from, std::size_t max, bool from_start) {
    const std::string_view part = std::string_view(text).substr(from);
    if (is_plain(part)) {
        if (part.size() > max) {
            // With `abcdef`, from 0 and max 4, this leaves `cdef` when dropping from the start and
            // `abcd` otherwise.
            text.erase(from_start ? from : from + max, part.size() - max);
        }
        return;
    }
    const auto total = text_width(part);
    if (total <= max) {
        return;
    }
    const auto drop = total - max;
    std::string kept;
    kept.reserve(part.size());
    std::size_t seen = 0;
    for_each_unit(part, [&](std::size_t b, std::size_t e, bool escape) {
        // `seen` counts the clusters before this one. With 6 clusters and max 4, drop is 2: from
        // the start, clusters 2 to 5 stay, otherwise 0 to 3.
        const bool keep = escape || (from_start ? seen >= drop : seen < max);
        seen += escape ? 0 : 1;
        if (keep) {
            kept.append(part.substr(b, e - b));
        }
    });
    // Changed only after the walk, since `part` points into `text`.
    text.resize(from);
    text += kept;
}

}  // namespace kelmo::logging
