#pragma once
// Just enough of an address for the framework's decisions: scheme, host and path.

#include <string>
#include <string_view>

namespace framework {

struct UriParts {
    std::string scheme;  // lower case, empty when the address has none
    std::string host;    // lower case, without user information and port
    std::string path;    // from the first '/' after the host up to '?' or '#'
};

UriParts parse_uri(std::string_view address);

}  // namespace framework
