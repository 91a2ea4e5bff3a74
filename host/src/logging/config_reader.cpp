#include "logging/config_reader.hpp"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include <fmt/format.h>
#include <yaml-cpp/yaml.h>

#include "logging/units.hpp"

namespace kelmo::logging {

namespace {

template <typename T>
using Result = std::expected<T, std::string>;

std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

// A YAML mapping whose keys are taken one by one; whatever is left over is an unknown key.
class Mapping {
public:
    static Result<Mapping> of(const YAML::Node& node, std::string where) {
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

    // The value under `key`, or an undefined node when the key is absent.
    YAML::Node take(std::string_view key) {
        for (auto& e : entries_) {
            if (e.key == key) {
                e.used = true;
                return e.value;
            }
        }
        return YAML::Node(YAML::NodeType::Undefined);
    }

    Result<void> no_other_keys() const {
        for (const auto& e : entries_) {
            if (!e.used) {
                return fail(where_.empty() ? fmt::format("unknown field `{}`", e.key)
                                           : fmt::format("unknown field `{}` in `{}`", e.key, where_));
            }
        }
        return {};
    }

    std::string path(std::string_view key) const {
        return where_.empty() ? std::string(key) : fmt::format("{}.{}", where_, key);
    }

    // Keys in file order, for the maps whose keys are names (appenders, loggers).
    std::vector<std::pair<std::string, YAML::Node>> all() {
        std::vector<std::pair<std::string, YAML::Node>> out;
        for (auto& e : entries_) {
            e.used = true;
            out.emplace_back(e.key, e.value);
        }
        return out;
    }

private:
    struct Entry {
        std::string key;
        YAML::Node value;
        bool used;
    };
    std::string where_;
    std::vector<Entry> entries_;
};

bool present(const YAML::Node& n) { return n.IsDefined() && !n.IsNull(); }

Result<std::string> text_of(const YAML::Node& n, const std::string& where) {
    if (!n.IsScalar()) {
        return fail(fmt::format("`{}` must be a text", where));
    }
    return n.Scalar();
}

Result<std::string> required_text(Mapping& m, std::string_view key) {
    auto n = m.take(key);
    if (!present(n)) {
        return fail(fmt::format("missing field `{}`", m.path(key)));
    }
    return text_of(n, m.path(key));
}

// A mapping that must name its `kind`.
struct Kinded {
    Mapping fields;
    std::string kind;
};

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

// An optional `kind` that may only have one value.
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

Result<std::string> read_encoder(const YAML::Node& n, const std::string& where) {
    auto m = Mapping::of(n, where);
    if (!m) {
        return fail(m.error());
    }
    if (auto kind = fixed_kind(*m, "pattern", "encoder"); !kind) {
        return fail(kind.error());
    }
    std::string pattern(default_pattern);
    if (auto p = m->take("pattern"); present(p)) {
        auto text = text_of(p, m->path("pattern"));
        if (!text) {
            return fail(text.error());
        }
        pattern = *text;
    }
    if (auto rest = m->no_other_keys(); !rest) {
        return fail(rest.error());
    }
    return pattern;
}

Result<std::vector<LevelFilter>> read_filters(const YAML::Node& n, const std::string& where) {
    std::vector<LevelFilter> thresholds;
    if (!present(n)) {
        return thresholds;
    }
    if (!n.IsSequence()) {
        return fail(fmt::format("`{}` must be a list", where));
    }
    for (const auto& item : n) {
        auto k = kinded(item, where);
        if (!k) {
            return fail(k.error());
        }
        auto* m = &k->fields;
        if (k->kind != "threshold") {
            return fail(fmt::format("unknown filter kind `{}`", k->kind));
        }
        auto level_node = m->take("level");
        if (!present(level_node)) {
            return fail(fmt::format("missing field `{}`", m->path("level")));
        }
        auto level = level_of(level_node, m->path("level"));
        if (!level) {
            return fail(level.error());
        }
        if (auto rest = m->no_other_keys(); !rest) {
            return fail(rest.error());
        }
        thresholds.push_back(*level);
    }
    return thresholds;
}

Result<SizeTrigger> read_trigger(const YAML::Node& n, const std::string& where) {
    auto k = kinded(n, where);
    if (!k) {
        return fail(k.error());
    }
    auto* m = &k->fields;
    if (k->kind != "size") {
        return fail(fmt::format("unknown trigger kind `{}`", k->kind));
    }
    auto limit = m->take("limit");
    if (!present(limit)) {
        return fail(fmt::format("missing field `{}`", m->path("limit")));
    }
    const auto text = limit.IsScalar() ? limit.Scalar() : std::string();
    auto bytes = parse_size(text);
    if (!bytes) {
        return fail(fmt::format("invalid size `{}` for `{}`", text, m->path("limit")));
    }
    if (auto rest = m->no_other_keys(); !rest) {
        return fail(rest.error());
    }
    return SizeTrigger{*bytes};
}

Result<Roller> read_roller(const YAML::Node& n, const std::string& where) {
    auto k = kinded(n, where);
    if (!k) {
        return fail(k.error());
    }
    auto* m = &k->fields;
    const auto& kind = k->kind;
    Roller roller = DeleteRoller{};
    if (kind == "fixed_window") {
        FixedWindowRoller fixed;
        auto pattern = required_text(*m, "pattern");
        if (!pattern) {
            return fail(pattern.error());
        }
        if (pattern->find("{}") == std::string::npos) {
            return fail(fmt::format("pattern `{}` of `{}` does not contain `{{}}`", *pattern, where));
        }
        if (pattern->ends_with(".gz")) {
            return fail(fmt::format("pattern `{}` of `{}` asks for compression, which is not supported",
                                    *pattern, where));
        }
        fixed.pattern = expand_env(*pattern);
        if (auto base = m->take("base"); present(base)) {
            auto value = number_of(base, m->path("base"));
            if (!value) {
                return fail(value.error());
            }
            fixed.base = *value;
        }
        auto count = m->take("count");
        if (!present(count)) {
            return fail(fmt::format("missing field `{}`", m->path("count")));
        }
        auto value = number_of(count, m->path("count"));
        if (!value) {
            return fail(value.error());
        }
        fixed.count = *value;
        if (static_cast<std::uint64_t>(fixed.base) + fixed.count > UINT32_MAX) {
            return fail(fmt::format("`{}`: base and count are too large", where));
        }
        roller = fixed;
    } else if (kind != "delete") {
        return fail(fmt::format("unknown roller kind `{}`", kind));
    }
    if (auto rest = m->no_other_keys(); !rest) {
        return fail(rest.error());
    }
    return roller;
}

Result<RollingFileAppenderConfig> read_rolling_file(Mapping& m) {
    RollingFileAppenderConfig out;
    auto path = required_text(m, "path");
    if (!path) {
        return fail(path.error());
    }
    out.path = expand_env(*path);
    auto append = flag_of(m, "append", true);
    if (!append) {
        return fail(append.error());
    }
    out.append = *append;
    auto policy_node = m.take("policy");
    if (!present(policy_node)) {
        return fail(fmt::format("missing field `{}`", m.path("policy")));
    }
    auto policy = Mapping::of(policy_node, m.path("policy"));
    if (!policy) {
        return fail(policy.error());
    }
    if (auto kind = fixed_kind(*policy, "compound", "policy"); !kind) {
        return fail(kind.error());
    }
    auto trigger_node = policy->take("trigger");
    auto roller_node = policy->take("roller");
    if (!present(trigger_node)) {
        return fail(fmt::format("missing field `{}`", policy->path("trigger")));
    }
    if (!present(roller_node)) {
        return fail(fmt::format("missing field `{}`", policy->path("roller")));
    }
    auto trigger = read_trigger(trigger_node, policy->path("trigger"));
    if (!trigger) {
        return fail(trigger.error());
    }
    auto roller = read_roller(roller_node, policy->path("roller"));
    if (!roller) {
        return fail(roller.error());
    }
    if (auto rest = policy->no_other_keys(); !rest) {
        return fail(rest.error());
    }
    out.trigger = *trigger;
    out.roller = *roller;
    return out;
}

Result<AppenderConfig> read_appender(const std::string& name, const YAML::Node& n,
                                     const std::string& where) {
    auto k = kinded(n, where);
    if (!k) {
        return fail(k.error());
    }
    auto* m = &k->fields;
    const auto& kind = k->kind;
    AppenderConfig out;
    out.name = name;
    if (kind == "console") {
        ConsoleAppenderConfig console;
        if (auto target = m->take("target"); present(target)) {
            auto text = text_of(target, m->path("target"));
            if (!text) {
                return fail(text.error());
            }
            if (*text == "stderr") {
                console.target = ConsoleTarget::stderr_stream;
            } else if (*text != "stdout") {
                return fail(fmt::format("invalid console target `{}` for `{}`", *text,
                                        m->path("target")));
            }
        }
        out.kind = console;
    } else if (kind == "file") {
        FileAppenderConfig file;
        auto path = required_text(*m, "path");
        if (!path) {
            return fail(path.error());
        }
        file.path = expand_env(*path);
        auto append = flag_of(*m, "append", true);
        if (!append) {
            return fail(append.error());
        }
        file.append = *append;
        out.kind = file;
    } else if (kind == "rolling_file") {
        auto rolling = read_rolling_file(*m);
        if (!rolling) {
            return fail(rolling.error());
        }
        out.kind = *rolling;
    } else {
        return fail(fmt::format("unknown appender kind `{}`", kind));
    }
    auto encoder = read_encoder(m->take("encoder"), m->path("encoder"));
    if (!encoder) {
        return fail(encoder.error());
    }
    out.pattern = *encoder;
    auto filters = read_filters(m->take("filters"), m->path("filters"));
    if (!filters) {
        return fail(filters.error());
    }
    out.thresholds = *filters;
    if (auto rest = m->no_other_keys(); !rest) {
        return fail(rest.error());
    }
    return out;
}

Result<std::chrono::nanoseconds> read_refresh_rate(const YAML::Node& n) {
    const auto text = n.IsScalar() ? n.Scalar() : std::string();
    std::optional<std::chrono::nanoseconds> rate;
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
        rate = parse_duration(text + "s");
    } else {
        rate = parse_duration(text);
    }
    if (!rate || rate->count() == 0) {
        return fail(fmt::format("invalid duration `{}` for `refresh_rate`", text));
    }
    return *rate;
}

Result<void> check_names(const std::vector<std::string>& names, const Config& config,
                         const std::string& where) {
    for (const auto& name : names) {
        auto known = false;
        for (const auto& a : config.appenders) {
            known = known || a.name == name;
        }
        if (!known) {
            return fail(fmt::format("unknown appender `{}` in `{}`", name, where));
        }
    }
    return {};
}

Result<Config> read_document(const YAML::Node& doc) {
    auto top = Mapping::of(doc, "");
    if (!top) {
        return fail(top.error());
    }
    Config config;
    if (auto rate = top->take("refresh_rate"); present(rate)) {
        auto value = read_refresh_rate(rate);
        if (!value) {
            return fail(value.error());
        }
        config.refresh_rate = *value;
    }
    auto appenders = Mapping::of(top->take("appenders"), "appenders");
    if (!appenders) {
        return fail(appenders.error());
    }
    for (const auto& [name, node] : appenders->all()) {
        auto appender = read_appender(name, node, appenders->path(name));
        if (!appender) {
            return fail(appender.error());
        }
        config.appenders.push_back(std::move(*appender));
    }
    auto root = Mapping::of(top->take("root"), "root");
    if (!root) {
        return fail(root.error());
    }
    if (auto level = root->take("level"); present(level)) {
        auto value = level_of(level, "root.level");
        if (!value) {
            return fail(value.error());
        }
        config.root.level = *value;
    }
    auto root_names = names_of(root->take("appenders"), "root.appenders");
    if (!root_names) {
        return fail(root_names.error());
    }
    config.root.appenders = *root_names;
    if (auto rest = root->no_other_keys(); !rest) {
        return fail(rest.error());
    }
    auto loggers = Mapping::of(top->take("loggers"), "loggers");
    if (!loggers) {
        return fail(loggers.error());
    }
    for (const auto& [name, node] : loggers->all()) {
        auto m = Mapping::of(node, loggers->path(name));
        if (!m) {
            return fail(m.error());
        }
        LoggerConfig logger;
        logger.name = name;
        if (auto level = m->take("level"); present(level)) {
            auto value = level_of(level, m->path("level"));
            if (!value) {
                return fail(value.error());
            }
            logger.level = *value;
        }
        auto names = names_of(m->take("appenders"), m->path("appenders"));
        if (!names) {
            return fail(names.error());
        }
        logger.appenders = *names;
        auto additive = flag_of(*m, "additive", true);
        if (!additive) {
            return fail(additive.error());
        }
        logger.additive = *additive;
        if (auto rest = m->no_other_keys(); !rest) {
            return fail(rest.error());
        }
        config.loggers.push_back(std::move(logger));
    }
    if (auto rest = top->no_other_keys(); !rest) {
        return fail(rest.error());
    }
    if (auto ok = check_names(config.root.appenders, config, "root.appenders"); !ok) {
        return fail(ok.error());
    }
    for (const auto& logger : config.loggers) {
        if (auto ok = check_names(logger.appenders, config, "loggers." + logger.name + ".appenders");
            !ok) {
            return fail(ok.error());
        }
    }
    return config;
}

}  // namespace

std::expected<Config, std::string> read_config(std::string_view yaml) {
    YAML::Node doc;
    try {
        doc = YAML::Load(std::string(yaml));
    } catch (const YAML::Exception& e) {
        return fail(fmt::format("invalid YAML: {}", e.what()));
    }
    return read_document(doc);
}

std::expected<std::string, std::string> read_config_text(const std::filesystem::path& file) {
    const auto ext = file.extension().string();
    if (ext != ".yaml" && ext != ".yml" && ext != ".json") {
        return fail(fmt::format("unsupported configuration file format `{}`", ext));
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return fail(fmt::format("cannot read {}: {}", file.string(), std::strerror(errno)));
    }
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return fail(fmt::format("cannot read {}: {}", file.string(), std::strerror(errno)));
    }
    return text;
}

std::string expand_env(std::string_view text) {
    std::string out;
    constexpr std::string_view open = "$ENV{";
    while (true) {
        const auto start = text.find(open);
        const auto end = start == std::string_view::npos ? start : text.find('}', start);
        if (end == std::string_view::npos) {
            out += text;
            return out;
        }
        out += text.substr(0, start);
        const std::string name(text.substr(start + open.size(), end - start - open.size()));
        if (const char* value = name.empty() ? nullptr : std::getenv(name.c_str())) {
            out += value;
        } else {
            out += text.substr(start, end - start + 1);
        }
        text.remove_prefix(end + 1);
    }
}

}  // namespace kelmo::logging
