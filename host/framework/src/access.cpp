#include "access.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "platform.hpp"

namespace framework {

PageAccess page_access(const AppConfig& config, std::string_view window_label,
                       std::string_view page_address) {
    auto page = platform::parse_uri(page_address);
    if (page.host.empty()) {
        return PageAccess::none;
    }
    if (page.scheme == config.security.scheme && page.host == config.security.host) {
        return PageAccess::assets;
    }
    for (const auto& remote : config.security.remote_access) {
        if (page.host == remote.host && std::ranges::find(remote.windows, window_label) != remote.windows.end()) {
            return PageAccess::remote;
        }
    }
    return PageAccess::none;
}

bool is_builtin_group(std::string_view group) { return group == "event" || group == "app"; }

Route route_call(const AppConfig& config, PageAccess access, std::string_view command) {
    if (access == PageAccess::none) {
        return {Route::Kind::refused, {}, {},
                fmt::format("command {} refused: this page may not call the application", command)};
    }
    if (!command.starts_with(operation_prefix)) {
        return {Route::Kind::host_command, {}, {}, {}};
    }
    auto name = command.substr(operation_prefix.size());
    auto bar = name.find('|');
    if (bar == std::string_view::npos || bar == 0 || bar + 1 == name.size()) {
        return {Route::Kind::refused, {}, {},
                fmt::format("operation {} refused: expected framework:<group>|<operation>", command)};
    }
    std::string group(name.substr(0, bar));
    std::string op(name.substr(bar + 1));
    if (!is_builtin_group(group) && !is_granted(config, group, op)) {
        return {Route::Kind::refused, {}, {},
                fmt::format("operation {}|{} refused: not granted to pages", group, op)};
    }
    return {Route::Kind::operation, std::move(group), std::move(op), {}};
}

}  // namespace framework
