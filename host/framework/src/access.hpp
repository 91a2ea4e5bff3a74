#pragma once
// Who may call what over the command channel. A page's rights follow from the window it is
// shown in and the address it was committed under; nothing the page says about itself counts.

#include <string>
#include <string_view>

#include <framework/config.hpp>

namespace framework {

enum class PageAccess {
    none,    // may call nothing and receives no events
    assets,  // a page of the application's own asset set
    remote,  // a page of a configured remote host in one of its windows
};

PageAccess page_access(const AppConfig& config, std::string_view window_label,
                       std::string_view page_address);

// Where a call goes once the page's access allows it.
struct Route {
    enum class Kind { refused, host_command, operation } kind = Kind::refused;
    std::string group;
    std::string op;
    std::string reason;  // for refused calls: the text the page's promise rejects with
};

inline constexpr std::string_view operation_prefix = "framework:";

// Groups that need no grant: events between pages and the application's own information.
bool is_builtin_group(std::string_view group);

Route route_call(const AppConfig& config, PageAccess access, std::string_view command);

}  // namespace framework
