#pragma once
// Just enough of an address for the framework's decisions: its scheme and host, read by a real
// URI parser so that no text elsewhere in the address passes for either.

#include <string>
#include <string_view>

namespace framework {

struct UriParts {
    std::string scheme;  // lower case, empty when the address has none
    std::string host;    // lower case, without user information, port and IPv6 brackets; empty
                         // when the address has no authority (data:, about:) or does not parse
};

UriParts parse_uri(std::string_view address);

}  // namespace framework
