/*
 * Turns the JSON configuration text into an AppConfig and answers which operations that
 * configuration grants. parse_config hands the parsed document to read_config, which passes the
 * sections on to their own readers. These throw on a missing required text or a wrong type, and
 * parse_config turns the exception into an Error, so a caller never receives a half-filled
 * configuration. Optional keys that are absent leave the defaults of the struct being filled.
 */
#include <framework/config.hpp>

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "platform.hpp"

namespace framework {
namespace {

using json = nlohmann::ordered_json;

// Reads key into out when present; a wrong type throws json's own type error.
template <typename T>
void read(const json& j, const char* key, T& out) {
    // Null counts as absent, so out keeps the value it came with.
    if (auto it = j.find(key); it != j.end() && !it->is_null()) {
        out = it->get<T>();
    }
}

// Overload resolution prefers this one for an optional field, so the JSON value is read as a plain
// T and the field stays as it was when the key is absent or null.
template <typename T>
void read(const json& j, const char* key, std::optional<T>& out) {
    if (auto it = j.find(key); it != j.end() && !it->is_null()) {
        out = it->get<T>();
    }
}

// A missing key, a null, another type and an empty string fail alike, so callers can count on text
// that is not empty. The type test has to precede get_ref, which throws json's own error on a
// mismatch.
std::string required_text(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
        throw std::invalid_argument(fmt::format("configuration lacks the text \"{}\"", key));
    }
    return it->get<std::string>();
}

Color read_color(const json& j) {
    const auto text = j.get<std::string>();
    // The size is tested first, so an empty text never reaches text[0] or begin() + 1.
    const bool hex = (text.size() == 7 || text.size() == 9) && text[0] == '#' &&
                     std::all_of(text.begin() + 1, text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    if (!hex) {
        throw std::invalid_argument(fmt::format("\"{}\" is not a colour of the form #rrggbb or #rrggbbaa", text));
    }
    // Safe from stoi's exceptions only because the digits were checked above.
    const auto byte = [&text](std::size_t at) { return static_cast<std::uint8_t>(std::stoi(text.substr(at, 2), nullptr, 16)); };
    // Offsets skip the '#': "#ff800040" gives 255, 128, 0 with alpha 64, while "#ff8000" gives the
    // same colour with alpha 255.
    return {byte(1), byte(3), byte(5), text.size() == 9 ? byte(7) : std::uint8_t{255}};
}

WindowConfig read_window(const json& j) {
    WindowConfig w;
    w.label = required_text(j, "label");
    read(j, "url", w.url);
    read(j, "width", w.width);
    read(j, "height", w.height);
    read(j, "center", w.center);
    read(j, "decorations", w.decorations);
    read(j, "resizable", w.resizable);
    read(j, "skipTaskbar", w.skip_taskbar);
    read(j, "alwaysOnTop", w.always_on_top);
    read(j, "visible", w.visible);
    read(j, "focus", w.focus);
    read(j, "minimizable", w.minimizable);
    read(j, "maximizable", w.maximizable);
    read(j, "title", w.title);
    if (auto it = j.find("backgroundColor"); it != j.end() && !it->is_null()) {
        w.background_color = read_color(*it);
    }
    return w;
}

Scopes read_scopes(const json& j) {
    Scopes s;
    read(j, "shellOpen", s.shell_open);
    if (auto it = j.find("shellCommands"); it != j.end()) {
        for (const auto& c : *it) {
            ShellCommand cmd{required_text(c, "name"), {}, {}};
            // The name stands in for the program until a "program" key replaces it: an entry with
            // only the name "git" gets the program "git" too.
            cmd.program = cmd.name;
            read(c, "program", cmd.program);
            read(c, "args", cmd.args);
            s.shell_commands.push_back(std::move(cmd));
        }
    }
    read(j, "http", s.http_allowed);
    return s;
}

Security read_security(const json& j) {
    Security s;
    read(j, "scheme", s.scheme);
    read(j, "host", s.host);
    read(j, "secureScheme", s.secure_scheme);
    read(j, "csp", s.csp);
    read(j, "globalScriptInterface", s.global_script_interface);
    if (auto it = j.find("remoteAccess"); it != j.end()) {
        for (const auto& r : *it) {
            const auto url = required_text(r, "url");
            // Only the host is kept from the address; its scheme and path play no part in the
            // entry.
            RemoteAccess access{platform::parse_uri(url).host, {}};
            if (access.host.empty()) {
                throw std::invalid_argument(fmt::format("remote access address \"{}\" names no host", url));
            }
            read(r, "windows", access.windows);
            s.remote_access.push_back(std::move(access));
        }
    }
    return s;
}

TrayConfig read_tray(const json& j) {
    TrayConfig t;
    read(j, "menuOnLeftClick", t.menu_on_left_click);
    return t;
}

UpdaterConfig read_updater(const json& j) {
    UpdaterConfig u;
    read(j, "active", u.active);
    read(j, "installMode", u.install_mode);
    read(j, "endpoints", u.endpoints);
    read(j, "pubkey", u.public_key);
    read(j, "installerArgs", u.installer_args);
    return u;
}

AppConfig read_config(const json& j) {
    if (!j.is_object()) {
        throw std::invalid_argument("configuration is not a JSON object");
    }
    AppConfig c;
    c.product_name = required_text(j, "productName");
    c.version = required_text(j, "version");
    c.identifier = required_text(j, "identifier");
    if (auto it = j.find("windows"); it != j.end()) {
        for (const auto& w : *it) {
            c.windows.push_back(read_window(w));
        }
    }
    read(j, "grants", c.grants);
    // Null needs no test here: find on a value that is not an object returns end, so a null
    // section yields the defaults.
    if (auto it = j.find("scopes"); it != j.end()) {
        c.scopes = read_scopes(*it);
    }
    if (auto it = j.find("security"); it != j.end()) {
        c.security = read_security(*it);
    }
    // Null leaves c.tray untouched, whereas an empty object assigns a tray made of defaults.
    if (auto it = j.find("tray"); it != j.end() && !it->is_null()) {
        c.tray = read_tray(*it);
    }
    if (auto it = j.find("updater"); it != j.end()) {
        c.updater = read_updater(*it);
    }
    return c;
}

}  // namespace

std::expected<AppConfig, Error> parse_config(std::string_view json_text) {
    try {
        return read_config(json::parse(json_text));
    } catch (const std::exception& e) {
        return std::unexpected(Error{fmt::format("invalid application configuration: {}", e.what())});
    }
}

// A group without an entry grants nothing. Within a group a name matches exactly or through "*":
// the list ["close"] grants close but not show, the list ["*"] grants both.
bool is_granted(const AppConfig& config, std::string_view group, std::string_view op) {
    auto it = config.grants.find(group);
    if (it == config.grants.end()) {
        return false;
    }
    return std::ranges::any_of(it->second, [&](const std::string& g) { return g == "*" || g == op; });
}

}  // namespace framework
