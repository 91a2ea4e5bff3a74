#include "ops/shell_scope.hpp"

#include <regex>
#include <string>

namespace framework::ops {

std::expected<bool, Error> matches_from_start(std::string_view pattern, std::string_view address) {
    try {
        const std::regex re{std::string(pattern)};
        return std::regex_search(address.begin(), address.end(), re, std::regex_constants::match_continuous);
    } catch (const std::regex_error& e) {
        return std::unexpected(Error{fmt::format("the shell open pattern does not compile: {}", e.what())});
    }
}

}  // namespace framework::ops
