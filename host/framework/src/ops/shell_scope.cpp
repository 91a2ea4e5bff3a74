#include "ops/shell_scope.hpp"

#include <re2/re2.h>

namespace framework::ops {

// RE2 takes time linear in the address and no stack that grows with it, so no address a page
// sends can stall or crash the matcher.
std::expected<bool, Error> matches_from_start(std::string_view pattern, std::string_view address) {
    RE2::Options options;
    options.set_log_errors(false);
    const RE2 re(re2::StringPiece(pattern.data(), pattern.size()), options);
    if (!re.ok()) {
        return std::unexpected(Error{fmt::format("the shell open pattern does not compile: {}", re.error())});
    }
    const re2::StringPiece text(address.data(), address.size());
    return re.Match(text, 0, text.size(), RE2::ANCHOR_START, nullptr, 0);
}

}  // namespace framework::ops
