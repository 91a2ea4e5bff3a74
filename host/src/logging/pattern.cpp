#include "logging/pattern.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "logging/date_format.hpp"
#include "logging/level_filter.hpp"
#include "logging/pattern_pieces.hpp"
#include "logging/text_width.hpp"
#include "logging/thread_info.hpp"

namespace kelmo::logging {

namespace {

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

void apply_spec(const PieceSpec& spec, std::size_t start, std::string& out) {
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
        case PieceKind::text: add(p.text); break;
        case PieceKind::date: p.date->write(r.time, out); break;
        case PieceKind::level: add(level_name(r.level)); break;
        case PieceKind::message: add(r.message); break;
        case PieceKind::module: add(r.module_path); break;
        case PieceKind::file: add(r.file); break;
        case PieceKind::line: number(r.line); break;
        case PieceKind::target: add(r.target); break;
        case PieceKind::thread_name: add(current_thread_name()); break;
        case PieceKind::thread_id: number(current_thread_id()); break;
        case PieceKind::pid: number(getpid()); break;
        case PieceKind::newline: add("\r\n"); break;
        case PieceKind::mdc: add(p.text); break;
        case PieceKind::group: render(p.children, r, colour, out); break;
        case PieceKind::highlight: {
            const auto style = colour ? level_style(r.level) : std::string_view();
            add(style);
            render(p.children, r, colour, out);
            if (!style.empty()) {
                add("\x1b[0m");
            }
            break;
        }
        case PieceKind::error: fmt::format_to(std::back_inserter(out), "{{ERROR: {}}}", p.text); break;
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
        case PieceKind::text:
        case PieceKind::level:
        case PieceKind::newline:
        case PieceKind::mdc:
        case PieceKind::error:
            return true;
        case PieceKind::group:
        case PieceKind::highlight:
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
            case PieceKind::message: return Step::Op::message;
            case PieceKind::module: return Step::Op::module;
            case PieceKind::target: return Step::Op::target;
            case PieceKind::date: return Step::Op::date;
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
                spans.push_back({static_cast<std::uint32_t>(made.size()),
                                 static_cast<std::uint32_t>(column[row].size())});
                made += column[row];
            }
        }
    }
};

Pattern::Pattern(std::string_view text) {
    auto compiled = std::make_shared<Compiled>();
    compiled->pieces = parse_pattern(text);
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
