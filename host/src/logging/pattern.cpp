#include "logging/pattern.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "logging/date_format.hpp"
#include "logging/level_filter.hpp"
#include "logging/text_width.hpp"
#include "logging/thread_info.hpp"

namespace kelmo::logging {

namespace {

enum class Kind : std::uint8_t {
    text, date, level, message, module, file, line, target, thread_name, thread_id, pid, newline,
    mdc, highlight, group, error,
};

// [fill][<|>][-][min][.max]
struct Spec {
    std::string fill = " ";
    bool right = false;
    bool from_start = false;
    std::optional<std::size_t> min;
    std::optional<std::size_t> max;
};

struct Piece {
    Kind kind = Kind::text;
    std::string text;  // text, error message, mdc default
    std::optional<Spec> spec;
    std::optional<DateFormat> date;
    std::vector<Piece> children;
};

Piece text_piece(std::string text) { return Piece{Kind::text, std::move(text)}; }
Piece error_piece(std::string text) { return Piece{Kind::error, std::move(text)}; }

class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    std::vector<Piece> pieces(bool nested) {
        std::vector<Piece> out;
        auto add_text = [&](std::string_view t) {
            if (!out.empty() && out.back().kind == Kind::text) {
                out.back().text += t;
            } else {
                out.push_back(text_piece(std::string(t)));
            }
        };
        while (i_ < s_.size()) {
            const char c = s_[i_];
            const bool doubled = i_ + 1 < s_.size() && s_[i_ + 1] == c;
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
                    const std::size_t len = code_point_length(i_ + 1);
                    add_text(s_.substr(i_ + 1, len));
                    i_ += 1 + len;
                }
            } else {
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
            if (!at(')')) {
                return error_piece("unterminated argument in pattern");
            }
            ++i_;
        }
        std::optional<Spec> spec;
        too_wide_ = false;
        if (at(':')) {
            ++i_;
            spec = read_spec();
        }
        if (!at('}')) {
            const auto close = s_.find('}', i_);
            i_ = close == std::string_view::npos ? s_.size() : close + 1;
            return error_piece("expected `}` in pattern");
        }
        ++i_;
        if (too_wide_) {
            return error_piece(fmt::format("width above {} in pattern", widest));
        }
        auto piece = build(name, std::move(args));
        if (piece.kind != Kind::error) {
            piece.spec = std::move(spec);
        }
        return piece;
    }

    std::size_t code_point_length(std::size_t at) const {
        std::size_t len = 1;
        while (at + len < s_.size() && base::is_continuation_byte(s_[at + len])) {
            ++len;
        }
        return len;
    }

    // Widths beyond this are typing slips; padding a line to them would exhaust memory.
    static constexpr std::size_t widest = 4096;

    std::optional<std::size_t> number() {
        const auto start = i_;
        std::size_t value = 0;
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
            value = std::min(value * 10 + static_cast<std::size_t>(s_[i_] - '0'), widest + 1);
            ++i_;
        }
        too_wide_ = too_wide_ || value > widest;
        return i_ == start ? std::nullopt : std::optional(value);
    }

    Spec read_spec() {
        Spec spec;
        if (i_ < s_.size()) {
            const auto len = code_point_length(i_);
            const auto after = i_ + len;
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

    static std::optional<std::string> plain_text(const std::vector<Piece>& arg) {
        std::string out;
        for (const auto& p : arg) {
            if (p.kind != Kind::text) {
                return std::nullopt;
            }
            out += p.text;
        }
        return out;
    }

    static Piece build(std::string_view name, std::vector<std::vector<Piece>> args) {
        struct Simple {
            std::string_view short_name, long_name;
            Kind kind;
        };
        static constexpr Simple simple[] = {
            {"l", "level", Kind::level},         {"m", "message", Kind::message},
            {"M", "module", Kind::module},       {"f", "file", Kind::file},
            {"L", "line", Kind::line},           {"t", "target", Kind::target},
            {"T", "thread", Kind::thread_name},  {"I", "thread_id", Kind::thread_id},
            {"P", "pid", Kind::pid},             {"n", "n", Kind::newline},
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
            if (zone != "local" && zone != "utc") {
                return error_piece(fmt::format("invalid time zone `{}`", zone.value_or("")));
            }
            Piece p{Kind::date};
            p.date.emplace(*format, *zone == "utc");
            return p;
        }
        if (name == "h" || name == "highlight" || name.empty()) {
            if (args.size() != 1) {
                return error_piece(name.empty() ? std::string("expected a formatter name")
                                                : fmt::format("`{}` takes exactly one argument", name));
            }
            Piece p{name.empty() ? Kind::group : Kind::highlight};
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
            return Piece{Kind::mdc, *fallback};
        }
        return error_piece(fmt::format("unknown formatter `{}`", name));
    }

    std::string_view s_;
    std::size_t i_ = 0;
    bool too_wide_ = false;
};

std::string_view level_style(log::Level level) {
    switch (level) {
        case log::Level::error: return "\x1b[1;31m";
        case log::Level::warn: return "\x1b[33m";
        case log::Level::info: return "\x1b[32m";
        case log::Level::trace: return "\x1b[36m";
        case log::Level::debug: return "";
    }
    return "";
}

void render(const std::vector<Piece>& pieces, const log::Record& r, bool colour, std::string& out);

void apply_spec(const Spec& spec, std::size_t start, std::string& out) {
    if (spec.max) {
        truncate_width(out, start, *spec.max, spec.from_start);
    }
    if (!spec.min) {
        return;
    }
    const auto width = text_width(std::string_view(out).substr(start));
    if (width >= *spec.min) {
        return;
    }
    std::string padding;
    for (auto n = *spec.min - width; n > 0; --n) {
        padding += spec.fill;
    }
    if (spec.right) {
        out.insert(start, padding);
    } else {
        out += padding;
    }
}

void render_piece(const Piece& p, const log::Record& r, bool colour, std::string& out) {
    const auto start = out.size();
    auto add = [&out](std::string_view t) { out.append(t); };
    auto number = [&out](auto value) {
        const fmt::format_int text(value);
        out.append(text.data(), text.size());
    };
    switch (p.kind) {
        case Kind::text: add(p.text); break;
        case Kind::date: p.date->write(r.time, out); break;
        case Kind::level: add(level_name(r.level)); break;
        case Kind::message: add(r.message); break;
        case Kind::module: add(r.module_path); break;
        case Kind::file: add(r.file); break;
        case Kind::line: number(r.line); break;
        case Kind::target: add(r.target); break;
        case Kind::thread_name: add(current_thread_name()); break;
        case Kind::thread_id: number(current_thread_id()); break;
        case Kind::pid: number(getpid()); break;
        case Kind::newline: add("\r\n"); break;
        case Kind::mdc: add(p.text); break;
        case Kind::group: render(p.children, r, colour, out); break;
        case Kind::highlight: {
            const auto style = colour ? level_style(r.level) : std::string_view();
            add(style);
            render(p.children, r, colour, out);
            if (!style.empty()) {
                add("\x1b[0m");
            }
            break;
        }
        case Kind::error: fmt::format_to(std::back_inserter(out), "{{ERROR: {}}}", p.text); break;
    }
    if (p.spec) {
        apply_spec(*p.spec, start, out);
    }
}

void render(const std::vector<Piece>& pieces, const log::Record& r, bool colour, std::string& out) {
    for (const auto& p : pieces) {
        render_piece(p, r, colour, out);
    }
}

// Whether the piece's text follows from the record's level (and the colour) alone.
bool level_only(const Piece& p) {
    switch (p.kind) {
        case Kind::text:
        case Kind::level:
        case Kind::newline:
        case Kind::mdc:
        case Kind::error:
            return true;
        case Kind::group:
        case Kind::highlight:
            return std::all_of(p.children.begin(), p.children.end(), level_only);
        default:
            return false;
    }
}

constexpr log::Level levels[] = {log::Level::error, log::Level::warn, log::Level::info, log::Level::debug,
                                 log::Level::trace};
constexpr std::size_t level_count = std::size(levels);

std::optional<std::size_t> level_index(log::Level level, bool colour) {
    const auto i = static_cast<std::size_t>(level) - 1;
    return i < level_count ? std::optional(i * 2 + (colour ? 1 : 0)) : std::nullopt;
}

// A line is made in steps. Pieces whose text follows from the level alone are made, side by
// side, for every level and colour when the pattern is compiled (the level with its padding and
// the text around it); the record's own texts are copied; the rest is rendered per line. Small,
// so that a line's steps share a cache line or two.
struct Step {
    enum class Op : std::uint8_t { made, message, module, target, date, piece };
    Op op;
    std::uint32_t index;  // made: its column; date: into the dates; piece: into the pieces
};

Step::Op op_of(const Piece& p) {
    if (!p.spec) {
        switch (p.kind) {
            case Kind::message: return Step::Op::message;
            case Kind::module: return Step::Op::module;
            case Kind::target: return Step::Op::target;
            case Kind::date: return Step::Op::date;
            default: break;
        }
    }
    return Step::Op::piece;
}

// Where a made text lies in the compiled pattern's text.
struct Span {
    std::uint32_t begin;
    std::uint32_t size;
};

}  // namespace

struct Pattern::Compiled {
    std::vector<Piece> pieces;
    std::vector<Step> steps;
    // The made texts row by row, a row for each level and colour, so that a line reads a few
    // neighbouring bytes: memory is slow to reach after the system call of the line before.
    std::string made;
    std::vector<Span> spans;  // row after row
    std::size_t columns = 0;

    std::vector<const DateFormat*> dates;

    void compile() {
        std::vector<std::array<std::string, level_count * 2>> columns_made;
        for (std::uint32_t i = 0; i < pieces.size(); ++i) {
            const auto& piece = pieces[i];
            if (!level_only(piece)) {
                const auto op = op_of(piece);
                steps.push_back({op, op == Step::Op::date ? static_cast<std::uint32_t>(dates.size()) : i});
                if (op == Step::Op::date) {
                    dates.push_back(&*piece.date);
                }
                continue;
            }
            if (steps.empty() || steps.back().op != Step::Op::made) {
                steps.push_back({Step::Op::made, static_cast<std::uint32_t>(columns_made.size())});
                columns_made.emplace_back();
            }
            for (const auto level : levels) {
                for (const bool colour : {false, true}) {
                    const log::Record r{level, {}, {}, {}, 0, {}, {}};
                    const auto row = *level_index(level, colour);
                    render_piece(piece, r, colour, columns_made.back()[row]);
                }
            }
        }
        columns = columns_made.size();
        for (std::size_t row = 0; row < level_count * 2; ++row) {
            for (const auto& column : columns_made) {
                spans.push_back({static_cast<std::uint32_t>(made.size()), static_cast<std::uint32_t>(column[row].size())});
                made += column[row];
            }
        }
    }
};

Pattern::Pattern(std::string_view text) {
    auto compiled = std::make_shared<Compiled>();
    compiled->pieces = Parser(text).pieces(false);
    compiled->compile();
    compiled_ = std::move(compiled);
}

void Pattern::format(const log::Record& record, bool colour, std::string& out) const {
    const auto& c = *compiled_;
    const auto level = level_index(record.level, colour);
    if (!level) {
        render(c.pieces, record, colour, out);
        return;
    }
    const auto* row = c.spans.data() + *level * c.columns;
    for (const auto& step : c.steps) {
        switch (step.op) {
            case Step::Op::made: out.append(c.made.data() + row[step.index].begin, row[step.index].size); break;
            case Step::Op::message: out += record.message; break;
            case Step::Op::module: out += record.module_path; break;
            case Step::Op::target: out += record.target; break;
            case Step::Op::date: out += c.dates[step.index]->text(record.time); break;
            case Step::Op::piece: render_piece(c.pieces[step.index], record, colour, out); break;
        }
    }
}

}  // namespace kelmo::logging
