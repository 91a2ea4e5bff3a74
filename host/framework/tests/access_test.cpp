// The address checks behind the command channel's access rules, with addresses made to fool them.
#include <gtest/gtest.h>

#include "access.hpp"

namespace framework {
namespace {

// Both tables rest on this setup: report_window alone may use the member site, window operations
// are all granted by *, and fs is listed with no operations.
AppConfig member_site_config() {
    AppConfig config;
    config.security.scheme = "app";
    config.security.host = "localhost";
    config.security.remote_access = {{"member.example.com", {"report_window"}}};
    config.grants = {{"window", {"*"}}, {"fs", {}}};
    return config;
}

// Access depends on the window's label together with the address, so the same address appears with
// labels that may and may not use it.
TEST(PageAccess, FollowsTheWindowAndTheCommittedAddress) {
    auto config = member_site_config();
    struct Case {
        const char* label;
        const char* address;
        PageAccess access;
    };
    // The app rows expect scheme and host to be compared whole and without regard to case, so
    // localhost.example.net is not localhost. The member rows accept http, https and port 8080
    // alike, but refuse report_window2, since the label must match in full. Later rows put the
    // member's name into a longer host, the query, the user information or the path, none of which
    // makes it the host.
    for (auto c : {Case{"main", "app://localhost/index.html", PageAccess::assets},
                   Case{"report_window", "app://localhost/index.html#/calc", PageAccess::assets},
                   Case{"main", "APP://LOCALHOST/index.html", PageAccess::assets},
                   Case{"main", "app://localhost.example.net/index.html", PageAccess::none},
                   Case{"main", "app://evil.example/index.html", PageAccess::none},
                   Case{"report_window", "https://member.example.com/report/7", PageAccess::remote},
                   Case{"report_window", "http://member.example.com:8080/report/7", PageAccess::remote},
                   Case{"report_window", "HTTPS://Member.Example.com/", PageAccess::remote},
                   Case{"main", "https://member.example.com/report/7", PageAccess::none},
                   Case{"report_window2", "https://member.example.com/", PageAccess::none},
                   Case{"report_window", "https://member.example.com.evil.net/", PageAccess::none},
                   Case{"report_window", "https://evil.net/?https://member.example.com/", PageAccess::none},
                   Case{"report_window", "https://member.example.com@evil.net/", PageAccess::none},
                   Case{"report_window", "https://evil.net/member.example.com", PageAccess::none},
                   Case{"main", "", PageAccess::none},
                   Case{"main", "about:blank", PageAccess::none},
                   // No authority: whatever follows a "://" later in the text is no host.
                   Case{"report_window", "data:text/html,x#://member.example.com/", PageAccess::none},
                   Case{"report_window", "about:blank#://member.example.com/", PageAccess::none},
                   Case{"report_window", "javascript:x//://member.example.com/", PageAccess::none},
                   Case{"main", "data:text/html,x#app://localhost/", PageAccess::none},
                   Case{"report_window", "https://member.example.com\\@evil.net/", PageAccess::none}}) {
        // Label and address are printed because every row reports from this same line.
        EXPECT_EQ(page_access(config, c.label, c.address), c.access) << c.label << " " << c.address;
    }
}

// A name without the framework: prefix is expected to count as a host command, which needs no
// grant but still some page access.
TEST(RouteCall, HostCommandsAndGrantedOperationsPassTheRestIsRefused) {
    auto config = member_site_config();
    using K = Route::Kind;
    struct Case {
        PageAccess access;
        const char* command;
        K kind;
    };
    // The refusals from assets differ in cause: fs has an empty list, shell has no entry, and
    // window| names no operation, which * does not cover. event|emit is expected to pass although
    // the configuration lists no event grant.
    for (auto c : {Case{PageAccess::assets, "read_app_conf", K::host_command},
                   Case{PageAccess::remote, "read_app_conf", K::host_command},
                   Case{PageAccess::none, "read_app_conf", K::refused},
                   Case{PageAccess::assets, "framework:window|show", K::operation},
                   Case{PageAccess::remote, "framework:window|show", K::operation},
                   Case{PageAccess::none, "framework:window|show", K::refused},
                   Case{PageAccess::none, "framework:event|emit", K::refused},
                   Case{PageAccess::assets, "framework:event|emit", K::operation},
                   Case{PageAccess::assets, "framework:fs|write_file", K::refused},
                   Case{PageAccess::assets, "framework:shell|open", K::refused},
                   Case{PageAccess::assets, "framework:window|", K::refused}}) {
        auto route = route_call(config, c.access, c.command);
        EXPECT_EQ(route.kind, c.kind) << c.command;
        // The two sides agree when a refusal carries a reason and an accepted call carries none.
        EXPECT_EQ(route.reason.empty(), c.kind != K::refused) << c.command;
    }
}

}  // namespace
}  // namespace framework
