#pragma once
// The application configuration compiled into a program, and its JSON reader. The reader takes
// what the framework acts on and passes over every other key.

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <framework/color.hpp>
#include <framework/error.hpp>

namespace framework {

// A window the framework creates by itself while it builds the application.
struct WindowConfig {
    std::string label;
    std::string url;  // "./page.html" for the asset set, or an absolute address
    double width = 800;
    double height = 600;
    bool center = false;
    bool decorations = true;
    bool resizable = true;
    bool skip_taskbar = false;
    bool always_on_top = false;
    bool visible = true;
    bool focus = true;
    bool minimizable = true;
    bool maximizable = true;
    std::optional<std::string> title;
    std::optional<Color> background_color;  // "#rrggbb" or "#rrggbbaa" in the text
};

// A named program that pages may run through the shell group.
struct ShellCommand {
    std::string name;
    std::string program;
    std::vector<std::string> args;
};

struct Scopes {
    std::optional<std::string> shell_open;  // pattern an opened address must match from its start
    std::vector<ShellCommand> shell_commands;
    std::vector<std::string> http_allowed;  // base addresses; requests at or below them pass
};

// Pages of a remote host (any scheme) that may use the script interface in the named windows.
struct RemoteAccess {
    std::string host;
    std::vector<std::string> windows;
};

struct Security {
    std::string scheme = "app";    // the asset set is served as <scheme>://<host>/<key>
    std::string host = "localhost";
    bool secure_scheme = false;    // false: pages may reach plain-HTTP services
    std::optional<std::string> csp;
    bool global_script_interface = true;
    std::vector<RemoteAccess> remote_access;
};

struct TrayConfig {
    bool menu_on_left_click = true;
};

struct UpdaterConfig {
    bool active = false;
    std::string install_mode = "passive";
    std::vector<std::string> endpoints;
    std::string public_key;  // base64 of the whole minisign public key file
    std::vector<std::string> installer_args;  // appended to the installer's own switches
};

// group -> granted operations; "*" grants every operation of the group.
using Grants = std::map<std::string, std::vector<std::string>, std::less<>>;

struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::vector<WindowConfig> windows;
    Grants grants;
    Scopes scopes;
    Security security;
    std::optional<TrayConfig> tray;
    UpdaterConfig updater;
};

std::expected<AppConfig, Error> parse_config(std::string_view json_text);

// True when the configuration grants op of group to pages.
bool is_granted(const AppConfig& config, std::string_view group, std::string_view op);

}  // namespace framework
