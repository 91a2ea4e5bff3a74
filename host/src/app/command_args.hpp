#pragma once
// The host commands' names and the rules by which their arguments are taken out of the page's
// argument object. Refusals are the texts the page's promise is rejected with.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace kelmo::app::cmd {

struct InitProcess {};
struct ReadAppConf {};
struct UpdateAppConf {
    nlohmann::ordered_json data;
};
// Its path is taken inside its own task, so the dispatcher only recognises the name.
struct DownloadSuccess {};
struct RunCheckUpdate {
    bool silent;
    std::optional<bool> has_msg;
};

using Command = std::variant<InitProcess, ReadAppConf, UpdateAppConf, DownloadSuccess, RunCheckUpdate>;

// Matches the name exactly and takes the synchronous commands' arguments in order; the first
// key that fails decides the refusal.
std::expected<Command, std::string> parse_command(std::string_view name, const nlohmann::ordered_json& args);

// The `path` of download_success.
std::expected<std::string, std::string> take_download_path(const nlohmann::ordered_json& args);

// How a refusal describes the value it found: `string "x"`, "integer `1`", "null", "map", ...
std::string describe_value(const nlohmann::ordered_json& value);

}  // namespace kelmo::app::cmd
