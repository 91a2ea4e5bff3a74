/*
 * Cuts an address from front to back by plain text search, dropping what has been read so that
 * later steps see just the rest.
 */
#include "uri.hpp"

#include "ascii_lower.hpp"

namespace framework {

UriParts parse_uri(std::string_view address) {
    UriParts parts;
    if (auto scheme_end = address.find("://"); scheme_end != std::string_view::npos) {
        parts.scheme = ascii_lower(address.substr(0, scheme_end));
        address.remove_prefix(scheme_end + 3);
    }
    // Without a /, ? or # the search gives npos, and substr then takes the whole rest.
    auto authority = address.substr(0, address.find_first_of("/?#"));
    address.remove_prefix(authority.size());
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    if (authority.starts_with('[')) {
        authority = authority.substr(0, authority.find(']') + 1);
    } else {
        authority = authority.substr(0, authority.find(':'));
    }
    parts.host = ascii_lower(authority);
    parts.path = std::string(address.substr(0, address.find_first_of("?#")));
    return parts;
}

}  // namespace framework
