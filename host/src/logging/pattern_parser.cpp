/*
 * Turns a pattern string into a list of pieces by recursive descent. pieces() collects literal
 * text and hands each single `{` to argument(), which reads a name, calls pieces() again for each
 * parenthesised argument, reads the spec and lets build() choose the kind. They all advance the
 * one cursor i_, so each has to leave it where its caller expects to go on. Malformed input turns
 * into an error piece instead of ending the parse.
 */
#include "logging/pattern_pieces.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/utf8.hpp"

namespace kelmo::logging {

namespace {

Piece text_piece(std::string text) { return Piece{PieceKind::text, std::move(text)}; }
Piece error_piece(std::string text) { return Piece{PieceKind::error, std::move(text)}; }

class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    // With `nested` set, stops at the closing `)` without consuming it, so that argument() can
    // tell a closed argument from one that ran into the end of the pattern.
    std::vector<Piece> pieces(bool nested) {
        std::vector<Piece> out;
        // Merges adjacent text: `a{{b` gives the single piece `a{b`.
        auto add_text = [&](std::string_view t) {
            if (!out.empty() && out.back().kind == PieceKind::text) {
                out.back().text += t;
            } else {
                out.push_back(text_piece(std::string(t)));
            }
        };
        while (i_ < s_.size()) {
            const char c = s_[i_];
            const bool doubled = i_ + 1 < s_.size() && s_[i_ + 1] == c;
            // Tested before the single characters, so `))` inside an argument is a literal `)` and
            // does not close it.
            if ((c == '{' || c == '}' || c == '(' || c == ')') && doubled) {
                add_text(s_.substr(i_, 1));
                i_ += 2;
            } else if (c == '{') {
                ++i_;
                out.push_back(argument());
            } else if (c == ')' && nested) {
                return out;
            } else if (c == '}' || c == '(' || c == ')') {
                out.push_back(error_piece(fmt::format("unmatched `{}` in pattern", c)));
                ++i_;
            } else if (c == '\\') {
                if (i_ + 1 >= s_.size()) {
                    out.push_back(error_piece("unexpected end of pattern after `\\`"));
                    ++i_;
                } else {
                    // Takes the whole code point, so that an escaped multi-byte character is not
                    // split.
                    const std::size_t len = code_point_length(i_ + 1);
                    add_text(s_.substr(i_ + 1, len));
                    i_ += 1 + len;
                }
            } else {
                // c is none of these characters here, so `stop` lies beyond i_ and the loop
                // advances.
                const auto end = s_.find_first_of("{}()\\", i_);
                const auto stop = end == std::string_view::npos ? s_.size() : end;
                add_text(s_.substr(i_, stop - i_));
                i_ = stop;
            }
        }
        return out;
    }

private:
    static bool is_name_char(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }

    bool at(char c) const { return i_ < s_.size() && s_[i_] == c; }

    // After "{": name, arguments, spec, "}".
    Piece argument() {
        const auto start = i_;
        while (i_ < s_.size() && is_name_char(s_[i_])) {
            ++i_;
        }
        const auto name = s_.substr(start, i_ - start);
        std::vector<std::vector<Piece>> args;
        while (at('(')) {
            ++i_;
            args.push_back(pieces(true));
            // pieces(true) returns only at a `)` or at the end, so on this error the whole pattern
            // is used up.
            if (!at(')')) {
                return error_piece("unterminated argument in pattern");
            }
            ++i_;
        }
        std::optional<PieceSpec> spec;
        // Reset after the arguments are read, because specs nested in them set the same flag.
        too_wide_ = false;
        if (at(':')) {
            ++i_;
            spec = read_spec();
        }
        if (!at('}')) {
            // Resumes behind the next `}`: in `{m:5x} y` the spec ends at x, the rest up to `}` is
            // skipped and ` y` is still read as text.
            const auto close = s_.find('}', i_);
            i_ = close == std::string_view::npos ? s_.size() : close + 1;
            return error_piece("expected `}` in pattern");
        }
        ++i_;
        // Reported only once `}` is consumed, so parsing goes on right behind the formatter.
        if (too_wide_) {
            return error_piece(fmt::format("width above {} in pattern", widest));
        }
        auto piece = build(name, std::move(args));
        if (piece.kind != PieceKind::error) {
            piece.spec = std::move(spec);
        }
        return piece;
    }

    // Counts the byte at `at`, which must exist, and the continuation bytes after it; the first
    // byte itself is not examined.
    std::size_t code_point_length(std::size_t at) const {
        std::size_t len = 1;
        while (at + len < s_.size() && base::is_continuation_byte(s_[at + len])) {
            ++len;
        }
        return len;
    }

    // Widths beyond this are typing slips; padding a line to them would exhaust memory.
    static constexpr std::size_t widest = 4096;

    // Reads digits at the cursor; nullopt when there are none, which keeps a missing width apart
    // from a width of 0.
    std::optional<std::size_t> number() {
        const auto start = i_;
        std::size_t value = 0;
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
            // Clamped to 4097 at each digit, so a long number cannot overflow yet still counts as
            // too wide: 99999 goes 9, 99, 999, 4097, 4097.
            value = std::min(value * 10 + static_cast<std::size_t>(s_[i_] - '0'), widest + 1);
            ++i_;
        }
        too_wide_ = too_wide_ || value > widest;
        return i_ == start ? std::nullopt : std::optional(value);
    }

    // Every part is optional: `*>8` gives fill `*`, right and min 8, while `-.20` gives from_start
    // and max 20. Whatever is left before `}` is for argument() to reject.
    PieceSpec read_spec() {
        PieceSpec spec;
        if (i_ < s_.size()) {
            const auto len = code_point_length(i_);
            const auto after = i_ + len;
            // A fill is recognised only by the `<` or `>` behind it. `}` cannot be one, or the
            // empty spec in `{m:}>` would swallow the closing brace.
            if (after < s_.size() && (s_[after] == '<' || s_[after] == '>') && s_[i_] != '}') {
                spec.fill = std::string(s_.substr(i_, len));
                spec.right = s_[after] == '>';
                i_ = after + 1;
            } else if (at('<') || at('>')) {
                spec.right = s_[i_] == '>';
                ++i_;
            }
        }
        if (at('-')) {
            spec.from_start = true;
            ++i_;
        }
        spec.min = number();
        if (at('.')) {
            ++i_;
            spec.max = number();
        }
        return spec;
    }

    // The argument's text, or nullopt if it holds a formatter or an error; an empty argument gives
    // an empty string.
    static std::optional<std::string> plain_text(const std::vector<Piece>& arg) {
        std::string out;
        for (const auto& p : arg) {
            if (p.kind != PieceKind::text) {
                return std::nullopt;
            }
            out += p.text;
        }
        return out;
    }

    // Maps a name and its parsed arguments to a piece; wrong names or argument counts give an
    // error piece. The spec is attached by the caller.
    static Piece build(std::string_view name, std::vector<std::vector<Piece>> args) {
        struct Simple {
            std::string_view short_name, long_name;
            PieceKind kind;
        };
        static constexpr Simple simple[] = {
            {"l", "level", PieceKind::level},         {"m", "message", PieceKind::message},
            {"M", "module", PieceKind::module},       {"f", "file", PieceKind::file},
            {"L", "line", PieceKind::line},           {"t", "target", PieceKind::target},
            {"T", "thread", PieceKind::thread_name},  {"I", "thread_id", PieceKind::thread_id},
            {"P", "pid", PieceKind::pid},             {"n", "n", PieceKind::newline},
        };
        for (const auto& s : simple) {
            if (name == s.short_name || name == s.long_name) {
                if (!args.empty()) {
                    return error_piece(fmt::format("formatter `{}` takes no arguments", name));
                }
                return Piece{s.kind};
            }
        }
        if (name == "d" || name == "date") {
            if (args.size() > 2) {
                return error_piece("expected at most two arguments for `d`");
            }
            auto format = args.empty() ? std::optional<std::string>("%+") : plain_text(args[0]);
            if (!format) {
                return error_piece("the date format must be plain text");
            }
            auto zone = args.size() < 2 ? std::optional<std::string>("local") : plain_text(args[1]);
            // A zone that is not plain text is nullopt, which differs from both names, so *zone
            // below has a value.
            if (zone != "local" && zone != "utc") {
                return error_piece(fmt::format("invalid time zone `{}`", zone.value_or("")));
            }
            Piece p{PieceKind::date};
            p.date.emplace(*format, *zone == "utc");
            return p;
        }
        // An empty name is a plain group, as in `{({l} {m}):<20}`, where one spec covers several
        // pieces.
        if (name == "h" || name == "highlight" || name.empty()) {
            if (args.size() != 1) {
                return error_piece(name.empty() ? std::string("expected a formatter name")
                                                : fmt::format("`{}` takes exactly one argument", name));
            }
            Piece p{name.empty() ? PieceKind::group : PieceKind::highlight};
            p.children = std::move(args[0]);
            return p;
        }
        if (name == "X" || name == "mdc") {
            if (args.empty() || args.size() > 2) {
                return error_piece("`X` takes a key and an optional default");
            }
            auto fallback = args.size() == 2 ? plain_text(args[1]) : std::optional<std::string>("");
            if (!plain_text(args[0]) || !fallback) {
                return error_piece("the arguments of `X` must be plain text");
            }
            // The log API carries no mapped context, so only the default can ever be printed.
            return Piece{PieceKind::mdc, *fallback};
        }
        return error_piece(fmt::format("unknown formatter `{}`", name));
    }

    // Only a view: the pattern text has to outlive the parser, while the pieces own copies of
    // their text.
    std::string_view s_;
    std::size_t i_ = 0;
    bool too_wide_ = false;
};

}  // namespace

std::vector<Piece> parse_pattern(std::string_view text) { return Parser(text).pieces(false); }

}  // namespace kelmo::logging
