#pragma once
// Which addresses the HTTP group may reach: at or below one of the allowed base addresses,
// compared part by part on parsed addresses so that look-alike hosts and dot segments fail.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <framework/error.hpp>

namespace framework::ops {

// The normalised address to request, or the reason it is refused.
std::expected<std::string, Error> url_in_scope(std::string_view url, const std::vector<std::string>& bases);

}  // namespace framework::ops
