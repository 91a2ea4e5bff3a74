/*
 * Turns the YAML of one appender into an AppenderConfig, or into an error text that says what was
 * wrong. read_appender picks the branch by kind, and the nested readers for policy, trigger,
 * roller, encoder and filters each return a value or the first error, which is passed up
 * unchanged. Keys are taken out of a Mapping as they are read, and no_other_keys then refuses what
 * remains, so that check has to follow the last take on the same mapping. No file or stream is
 * opened here; the result is plain data.
 */
#include "logging/appender_reader.hpp"

#include <fmt/format.h>

#include "logging/config_reader.hpp"
#include "logging/units.hpp"

namespace kelmo::logging {

using namespace yaml;

namespace {

// An encoder without a kind is a pattern encoder, and one without a pattern keeps the default
// layout of PatternEncoder.
Result<EncoderConfig> read_encoder(const YAML::Node& n, const std::string& where) {
    auto m = Mapping::of(n, where);
    if (!m) {
        return fail(m.error());
    }
    std::string kind = "pattern";
    if (auto k = m->take("kind"); present(k)) {
        auto text = text_of(k, m->path("kind"));
        if (!text) {
            return fail(text.error());
        }
        kind = *text;
    }
    EncoderConfig encoder;
    if (kind == "json") {
        encoder = JsonEncoder{};
    } else if (kind == "pattern") {
        PatternEncoder pattern;
        if (auto p = m->take("pattern"); present(p)) {
            auto text = text_of(p, m->path("pattern"));
            if (!text) {
                return fail(text.error());
            }
            pattern.pattern = *text;
        }
        encoder = pattern;
    } else {
        return fail(fmt::format("unknown encoder kind `{}`", kind));
    }
    // For the json kind a `pattern` key has not been taken, so it is refused here instead of being
    // silently ignored.
    if (auto rest = m->no_other_keys(); !rest) {
        return fail(rest.error());
    }
    return encoder;
}

// A missing list means no thresholds. Each entry must be of kind threshold and adds its level in
// file order; one bad entry fails the whole list.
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
        auto level_node = required(*m, "level");
        if (!level_node) {
            return fail(level_node.error());
        }
        auto level = level_of(*level_node, m->path("level"));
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

// Only a scalar has text to parse, so a list or mapping goes to parse_size as an empty text and
// the size is judged in that one place.
Result<std::uint64_t> size_of(const YAML::Node& n, const std::string& where) {
    const auto text = n.IsScalar() ? n.Scalar() : std::string();
    auto bytes = parse_size(text);
    if (!bytes) {
        return fail(fmt::format("invalid size `{}` for `{}`", text, where));
    }
    return *bytes;
}

// Works on the caller's mapping, so the keys taken here count when read_trigger makes its final
// check for leftovers.
Result<TimeTrigger> read_time_trigger(Mapping& m) {
    TimeTrigger trigger;
    auto interval = required(m, "interval");
    if (!interval) {
        return fail(interval.error());
    }
    const auto text = interval->IsScalar() ? interval->Scalar() : std::string();
    auto value = parse_interval(text);
    if (!value) {
        return fail(fmt::format("invalid interval `{}` for `{}`", text, m.path("interval")));
    }
    trigger.interval = *value;
    auto modulate = flag_of(m, "modulate", false);
    if (!modulate) {
        return fail(modulate.error());
    }
    trigger.modulate = *modulate;
    if (auto delay = m.take("max_random_delay"); present(delay)) {
        auto seconds = number_of(delay, m.path("max_random_delay"));
        if (!seconds) {
            return fail(seconds.error());
        }
        trigger.max_random_delay = *seconds;
    }
    return trigger;
}

// Reads the kind first, because it decides which keys are legal: `limit` belongs to size,
// `interval`, `modulate` and `max_random_delay` to time, `min_size` to onstartup. A key of another
// kind is left over and refused at the end.
Result<Trigger> read_trigger(const YAML::Node& n, const std::string& where) {
    auto k = kinded(n, where);
    if (!k) {
        return fail(k.error());
    }
    auto* m = &k->fields;
    Trigger trigger;
    if (k->kind == "size") {
        auto limit = required(*m, "limit");
        if (!limit) {
            return fail(limit.error());
        }
        auto bytes = size_of(*limit, m->path("limit"));
        if (!bytes) {
            return fail(bytes.error());
        }
        trigger = SizeTrigger{*bytes};
    } else if (k->kind == "time") {
        auto time = read_time_trigger(*m);
        if (!time) {
            return fail(time.error());
        }
        trigger = *time;
    } else if (k->kind == "onstartup") {
        OnStartupTrigger startup;
        // Without min_size the default of 1 stands, so an empty file is not rolled at the start
        // but one of a single byte is.
        if (auto min = m->take("min_size"); present(min)) {
            auto bytes = size_of(min, m->path("min_size"));
            if (!bytes) {
                return fail(bytes.error());
            }
            startup.min_size = *bytes;
        }
        trigger = startup;
    } else {
        return fail(fmt::format("unknown trigger kind `{}`", k->kind));
    }
    if (auto rest = m->no_other_keys(); !rest) {
        return fail(rest.error());
    }
    return trigger;
}

Result<Roller> read_roller(const YAML::Node& n, const std::string& where) {
    auto k = kinded(n, where);
    if (!k) {
        return fail(k.error());
    }
    auto* m = &k->fields;
    const auto& kind = k->kind;
    // The delete kind has no fields of its own, so this starting value is already its full result;
    // the branches below replace it or refuse an unknown kind.
    Roller roller = DeleteRoller{};
    if (kind == "fixed_window") {
        FixedWindowRoller fixed;
        auto pattern = required_text(*m, "pattern");
        if (!pattern) {
            return fail(pattern.error());
        }
        // The archive number goes where `{}` stands; without it each archive would get the same
        // name. The doubled braces in the message are fmt's way to print a single pair.
        if (pattern->find("{}") == std::string::npos) {
            return fail(fmt::format("pattern `{}` of `{}` does not contain `{{}}`", *pattern, where));
        }
        // The ending is tested on the pattern as written, before expand_env fills in variables:
        // `app.{}.log.gz` gives gzip archives, `app.{}.log` plain ones.
        fixed.gzip = pattern->ends_with(".gz");
        fixed.pattern = expand_env(*pattern);
        if (auto base = m->take("base"); present(base)) {
            auto value = number_of(base, m->path("base"));
            if (!value) {
                return fail(value.error());
            }
            fixed.base = *value;
        }
        auto count = required(*m, "count");
        if (!count) {
            return fail(count.error());
        }
        auto value = number_of(*count, m->path("count"));
        if (!value) {
            return fail(value.error());
        }
        fixed.count = *value;
        // The sum is taken in 64 bits because in 32 it would wrap: base 4294967295 with count 2
        // gives 4294967297 and is refused, where a wrapped sum of 1 would pass. Base 4294967290
        // with count 5 lands exactly on the limit and is accepted.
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

// Takes only what is special to rolling files. The leftover check on `m` is left to read_appender,
// which still has to take the encoder and filters; the policy mapping is finished here and so is
// checked here.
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
    auto policy_node = required(m, "policy");
    if (!policy_node) {
        return fail(policy_node.error());
    }
    auto policy = Mapping::of(*policy_node, m.path("policy"));
    if (!policy) {
        return fail(policy.error());
    }
    if (auto kind = fixed_kind(*policy, "compound", "policy"); !kind) {
        return fail(kind.error());
    }
    // Both parts are looked up before either is read, so a missing roller is reported ahead of a
    // mistake inside the trigger.
    auto trigger_node = required(*policy, "trigger");
    if (!trigger_node) {
        return fail(trigger_node.error());
    }
    auto roller_node = required(*policy, "roller");
    if (!roller_node) {
        return fail(roller_node.error());
    }
    auto trigger = read_trigger(*trigger_node, policy->path("trigger"));
    if (!trigger) {
        return fail(trigger.error());
    }
    auto roller = read_roller(*roller_node, policy->path("roller"));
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

}  // namespace

yaml::Result<AppenderConfig> read_appender(const std::string& name, const YAML::Node& n,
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
            // stdout is already the default in ConsoleAppenderConfig, so naming it changes nothing
            // and needs only to be let through.
            if (*text == "stderr") {
                console.target = ConsoleTarget::stderr_stream;
            } else if (*text != "stdout") {
                return fail(fmt::format("invalid console target `{}` for `{}`", *text,
                                        m->path("target")));
            }
        }
        auto tty_only = flag_of(*m, "tty_only", false);
        if (!tty_only) {
            return fail(tty_only.error());
        }
        console.tty_only = *tty_only;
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
    // Encoder and filters are common to all kinds; they are taken after the kind's own fields and
    // before the leftover check.
    auto encoder = read_encoder(m->take("encoder"), m->path("encoder"));
    if (!encoder) {
        return fail(encoder.error());
    }
    out.encoder = *encoder;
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

}  // namespace kelmo::logging
