#pragma once
// The error value of every framework request whose caller decides what to do.

#include <string>
#include <string_view>

#include <fmt/format.h>

namespace framework {

struct Error {
    std::string message;
};

}  // namespace framework

template <>
struct fmt::formatter<framework::Error> : fmt::formatter<std::string_view> {
    auto format(const framework::Error& e, fmt::format_context& ctx) const {
        return fmt::formatter<std::string_view>::format(e.message, ctx);
    }
};
