#pragma once
// Reading a page operation's JSON arguments; a wrong or missing member is a text for the page.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace framework::ops {

// Absent or null: no value. Present with another type: an error naming the member.
template <typename T>
std::expected<std::optional<T>, std::string> optional_arg(const nlohmann::ordered_json& args, std::string_view key) {
    if (!args.is_object()) return std::optional<T>{};
    const auto it = args.find(key);
    if (it == args.end() || it->is_null()) return std::optional<T>{};
    try {
        return std::optional<T>(it->get<T>());
    } catch (const nlohmann::ordered_json::exception& e) {
        return std::unexpected(fmt::format("invalid argument `{}`: {}", key, e.what()));
    }
}

template <typename T>
std::expected<T, std::string> required_arg(const nlohmann::ordered_json& args, std::string_view key) {
    auto value = optional_arg<T>(args, key);
    if (!value) return std::unexpected(value.error());
    if (!*value) return std::unexpected(fmt::format("missing required argument `{}`", key));
    return std::move(**value);
}

}  // namespace framework::ops
