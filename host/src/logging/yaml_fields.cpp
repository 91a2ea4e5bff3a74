#include "logging/yaml_fields.hpp"

#include <charconv>

#include <fmt/format.h>

namespace kelmo::logging::yaml {

Result<Mapping> Mapping::of(const YAML::Node& node, std::string where) {
    Mapping m;
    m.where_ = std::move(where);
    if (!node.IsDefined() || node.IsNull()) {
        return m;
    }
    if (!node.IsMap()) {
        return fail(fmt::format("`{}` must be a mapping", m.where_.empty() ? "." : m.where_));
    }
    for (const auto& entry : node) {
        if (!entry.first.IsScalar()) {
            return fail(fmt::format("`{}` has a key that is not a text", m.where_));
        }
        m.entries_.push_back({entry.first.Scalar(), entry.second, false});
    }
    return m;
}

YAML::Node Mapping::take(std::string_view key) {
    for (auto& e : entries_) {
        if (e.key == key) {
            e.used = true;
            return e.value;
        }
    }
    return YAML::Node(YAML::NodeType::Undefined);
}

Result<void> Mapping::no_other_keys() const {
    for (const auto& e : entries_) {
        if (!e.used) {
            return fail(where_.empty() ? fmt::format("unknown field `{}`", e.key)
                                       : fmt::format("unknown field `{}` in `{}`", e.key, where_));
        }
    }
    return {};
}

std::string Mapping::path(std::string_view key) const {
    return where_.empty() ? std::string(key) : fmt::format("{}.{}", where_, key);
}

std::vector<std::pair<std::string, YAML::Node>> Mapping::all() {
    std::vector<std::pair<std::string, YAML::Node>> out;
    for (auto& e : entries_) {
        e.used = true;
        out.emplace_back(e.key, e.value);
    }
    return out;
}

bool present(const YAML::Node& n) { return n.IsDefined() && !n.IsNull(); }

Result<std::string> text_of(const YAML::Node& n, const std::string& where) {
    if (!n.IsScalar()) {
        return fail(fmt::format("`{}` must be a text", where));
    }
    return n.Scalar();
}

Result<YAML::Node> required(Mapping& m, std::string_view key) {
    auto n = m.take(key);
    if (!present(n)) {
        return fail(fmt::format("missing field `{}`", m.path(key)));
    }
    return n;
}

Result<std::string> required_text(Mapping& m, std::string_view key) {
    auto n = required(m, key);
    if (!n) {
        return fail(n.error());
    }
    return text_of(*n, m.path(key));
}

Result<Kinded> kinded(const YAML::Node& n, const std::string& where) {
    auto m = Mapping::of(n, where);
    if (!m) {
        return fail(m.error());
    }
    auto kind = required_text(*m, "kind");
    if (!kind) {
        return fail(kind.error());
    }
    return Kinded{std::move(*m), std::move(*kind)};
}

Result<bool> flag_of(Mapping& m, std::string_view key, bool fallback) {
    auto n = m.take(key);
    if (!present(n)) {
        return fallback;
    }
    bool value = false;
    if (!n.IsScalar() || !YAML::convert<bool>::decode(n, value)) {
        return fail(fmt::format("invalid value `{}` for `{}`: expected true or false",
                                n.IsScalar() ? n.Scalar() : "", m.path(key)));
    }
    return value;
}

Result<std::uint32_t> number_of(const YAML::Node& n, const std::string& where) {
    const auto text = n.IsScalar() ? n.Scalar() : std::string();
    std::uint32_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end) {
        return fail(fmt::format("invalid number `{}` for `{}`", text, where));
    }
    return value;
}

Result<LevelFilter> level_of(const YAML::Node& n, const std::string& where) {
    auto text = text_of(n, where);
    if (!text) {
        return fail(text.error());
    }
    auto level = parse_level_filter(*text);
    if (!level) {
        return fail(fmt::format("invalid level `{}` for `{}`", *text, where));
    }
    return *level;
}

Result<std::vector<std::string>> names_of(const YAML::Node& n, const std::string& where) {
    std::vector<std::string> names;
    if (!present(n)) {
        return names;
    }
    if (!n.IsSequence()) {
        return fail(fmt::format("`{}` must be a list of appender names", where));
    }
    for (const auto& item : n) {
        auto name = text_of(item, where);
        if (!name) {
            return fail(name.error());
        }
        names.push_back(*name);
    }
    return names;
}

Result<void> fixed_kind(Mapping& m, std::string_view expected, std::string_view what) {
    auto n = m.take("kind");
    if (!present(n)) {
        return {};
    }
    auto kind = text_of(n, m.path("kind"));
    if (!kind) {
        return fail(kind.error());
    }
    if (*kind != expected) {
        return fail(fmt::format("unknown {} kind `{}`", what, *kind));
    }
    return {};
}

}  // namespace kelmo::logging::yaml
