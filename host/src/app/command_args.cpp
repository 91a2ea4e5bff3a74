/*
 * Turns a command name and the page's JSON arguments into a typed Command, or into the text of a
 * refusal. parse_command chooses the branch by name and pulls keys through the take_ helpers,
 * which share lookup for finding a key and missing_key or invalid_type for wording the refusal.
 * download_success is only recognised by name; its path comes out later through
 * take_download_path. No state is kept between calls.
 */
#include "app/command_args.hpp"

#include <fmt/format.h>

#include "base/debug_text.hpp"

namespace kelmo::app::cmd {

namespace {

using json = nlohmann::ordered_json;

std::string invalid_args(std::string_view command, std::string_view key, std::string_view reason) {
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

// For `silent` of run_check_update the full text reads: invalid args `silent` for command
// `run_check_update`: command run_check_update missing required key silent.
std::string missing_key(std::string_view command, std::string_view key) {
    return invalid_args(command, key, fmt::format("command {} missing required key {}", command, key));
}

std::string invalid_type(std::string_view command, std::string_view key, const json& found,
                         std::string_view expected) {
    return invalid_args(command, key,
                        fmt::format("invalid type: {}, expected {}", describe_value(found), expected));
}

// A key of an argument value that is not an object counts as missing.
const json* lookup(const json& args, std::string_view key) {
    if (!args.is_object()) {
        return nullptr;
    }
    auto it = args.find(key);
    // The pointer aims into args, so it holds only while args lives unchanged. A key whose value
    // is JSON null is found and gives a non-null pointer; each caller decides what null means.
    return it == args.end() ? nullptr : &*it;
}

std::expected<bool, std::string> take_bool(const json& args, std::string_view command,
                                           std::string_view key) {
    const json* value = lookup(args, key);
    if (value == nullptr) {
        return std::unexpected(missing_key(command, key));
    }
    // JSON null is refused here as a wrong type, with "invalid type: null, expected a boolean";
    // only take_optional_bool lets it pass.
    if (!value->is_boolean()) {
        return std::unexpected(invalid_type(command, key, *value, "a boolean"));
    }
    return value->get<bool>();
}

// Two layers: the outer expected carries a refusal, the inner optional says whether a value was
// given. An absent key and an explicit null both give the empty optional, while a value such as 0
// or "true" is refused.
std::expected<std::optional<bool>, std::string> take_optional_bool(const json& args,
                                                                   std::string_view command,
                                                                   std::string_view key) {
    const json* value = lookup(args, key);
    if (value == nullptr || value->is_null()) {
        return std::optional<bool>{};
    }
    if (!value->is_boolean()) {
        return std::unexpected(invalid_type(command, key, *value, "a boolean"));
    }
    return std::optional<bool>{value->get<bool>()};
}

// A whole number keeps a decimal point so that it still reads as a floating point value.
std::string float_text(double value) {
    std::string text = fmt::format("{}", value);
    // The text "3" has none of these characters and becomes "3.0"; "0.5" has a point, "1e+20" an
    // exponent, and "inf" and "nan" are caught by their letters, so those stay as they are.
    if (text.find_first_of(".eEin") == std::string::npos) {
        text += ".0";
    }
    return text;
}

}  // namespace

std::string describe_value(const json& value) {
    switch (value.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
        case json::value_t::number_integer: return fmt::format("integer `{}`", value.get<std::int64_t>());
        // Read in its own unsigned width, because a value above the signed 64-bit maximum would
        // come out negative through the case above.
        case json::value_t::number_unsigned: return fmt::format("integer `{}`", value.get<std::uint64_t>());
        case json::value_t::number_float: return fmt::format("floating point `{}`", float_text(value.get<double>()));
        case json::value_t::string: return fmt::format("string {}", base::debug_quoted(value.get<std::string>()));
        case json::value_t::array: return "sequence";
        case json::value_t::object: return "map";
        case json::value_t::binary: return "byte array";
        case json::value_t::discarded: break;
    }
    return "unknown value";
}

std::expected<std::string, std::string> take_download_path(const json& args) {
    constexpr std::string_view command = "download_success";
    const json* value = lookup(args, "path");
    if (value == nullptr) {
        return std::unexpected(missing_key(command, "path"));
    }
    if (!value->is_string()) {
        return std::unexpected(invalid_type(command, "path", *value, "a string"));
    }
    return value->get<std::string>();
}

std::expected<Command, std::string> parse_command(std::string_view name, const json& args) {
    if (name == "init_process") {
        return InitProcess{};
    }
    if (name == "read_app_conf") {
        return ReadAppConf{};
    }
    if (name == "update_app_conf") {
        const json* data = lookup(args, "data");
        // Only absence is refused. Data of any JSON kind, null included, is copied into the
        // command as it stands.
        if (data == nullptr) {
            return std::unexpected(missing_key(name, "data"));
        }
        return UpdateAppConf{*data};
    }
    if (name == "download_success") {
        return DownloadSuccess{};
    }
    if (name == "run_check_update") {
        // With silent given as 1 and hasMsg as 2, the refusal speaks of silent alone, since hasMsg
        // is not looked at until silent has passed.
        auto silent = take_bool(args, name, "silent");
        if (!silent) {
            return std::unexpected(silent.error());
        }
        auto has_msg = take_optional_bool(args, name, "hasMsg");
        if (!has_msg) {
            return std::unexpected(has_msg.error());
        }
        // The star on has_msg removes only the expected layer; the optional inside may still be
        // empty.
        return RunCheckUpdate{*silent, *has_msg};
    }
    return std::unexpected(fmt::format("command {} not found", name));
}

}  // namespace kelmo::app::cmd
