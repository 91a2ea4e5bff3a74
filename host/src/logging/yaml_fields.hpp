#pragma once
// Reading YAML log configuration values with the key path of each, so that a failure can name
// the offending key or value.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <yaml-cpp/yaml.h>

#include "logging/level_filter.hpp"

namespace kelmo::logging::yaml {

template <typename T>
using Result = std::expected<T, std::string>;

inline std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

// A YAML mapping whose keys are taken one by one; whatever is left over is an unknown key.
class Mapping {
public:
    // Null or absent reads as an empty mapping.
    static Result<Mapping> of(const YAML::Node& node, std::string where);

    // The value under `key`, or an undefined node when the key is absent.
    YAML::Node take(std::string_view key);

    Result<void> no_other_keys() const;

    // "where.key", the name failures use.
    std::string path(std::string_view key) const;

    // Keys in file order, for the maps whose keys are names (appenders, loggers).
    std::vector<std::pair<std::string, YAML::Node>> all();

private:
    struct Entry {
        std::string key;
        YAML::Node value;
        bool used;
    };
    std::string where_;
    std::vector<Entry> entries_;
};

// Neither absent nor null.
bool present(const YAML::Node& n);

// The value under a key that must be there (and not null).
Result<YAML::Node> required(Mapping& m, std::string_view key);

Result<std::string> text_of(const YAML::Node& n, const std::string& where);
Result<std::string> required_text(Mapping& m, std::string_view key);

// A mapping that must name its `kind`.
struct Kinded {
    Mapping fields;
    std::string kind;
};
Result<Kinded> kinded(const YAML::Node& n, const std::string& where);

// An optional `kind` that may only have one value.
Result<void> fixed_kind(Mapping& m, std::string_view expected, std::string_view what);

Result<bool> flag_of(Mapping& m, std::string_view key, bool fallback);
Result<std::uint32_t> number_of(const YAML::Node& n, const std::string& where);
Result<LevelFilter> level_of(const YAML::Node& n, const std::string& where);
Result<std::vector<std::string>> names_of(const YAML::Node& n, const std::string& where);

}  // namespace kelmo::logging::yaml
