#include "conf/settings_dir.hpp"

#include <cstdlib>
#include <expected>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

// The framework's failure type alone, which is all in its header: its last-chance handler
// reports a stop with the place it came from.
#include <framework/failure.hpp>

#include "embedded/config_text.hpp"

namespace kelmo::conf {

namespace {

[[noreturn]] void stop(std::string message, std::source_location where = std::source_location::current()) {
    throw framework::Failure(std::move(message), where);
}

// The application identifier, read as the framework reads it: the configuration is one JSON
// object whose "identifier" is a text that is not empty.
std::expected<std::string, std::string> identifier_of(std::string_view config) {
    const auto invalid = [](std::string_view why) {
        return std::unexpected(fmt::format("invalid application configuration: {}", why));
    };
    try {
        const auto json = nlohmann::json::parse(config);
        if (!json.is_object()) {
            return invalid("configuration is not a JSON object");
        }
        const auto it = json.find("identifier");
        if (it == json.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
            return invalid("configuration lacks the text \"identifier\"");
        }
        return it->get<std::string>();
    } catch (const nlohmann::json::exception& e) {
        return invalid(e.what());
    }
}

// $XDG_CONFIG_HOME, else $HOME/.config, as the framework finds the roaming folder: a variable
// counts only when it holds an absolute path.
std::expected<std::filesystem::path, std::string> roaming_data_dir() {
    const auto absolute = [](const char* name) -> std::optional<std::filesystem::path> {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0' || !std::filesystem::path(value).is_absolute()) {
            return std::nullopt;
        }
        return std::filesystem::path(value);
    };
    if (auto dir = absolute("XDG_CONFIG_HOME")) {
        return *dir;
    }
    if (auto home = absolute("HOME")) {
        return *home / ".config";
    }
    return std::unexpected("neither XDG_CONFIG_HOME nor HOME is set");
}

}  // namespace

std::filesystem::path app_config_dir_from_embedded_conf() {
    const auto identifier = identifier_of(embedded::config_text());
    if (!identifier) {
        stop(fmt::format("the framework's configuration file failed to parse: {}", identifier.error()));
    }
    const auto roaming = roaming_data_dir();
    if (!roaming) {
        stop(fmt::format("no folder for the settings: {}", roaming.error()));
    }
    return *roaming / *identifier;
}

}  // namespace kelmo::conf
