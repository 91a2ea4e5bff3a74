#pragma once
// The error value of every framework request whose caller decides what to do: a message to show
// or log, and a kind for the callers that act differently on some failures.

#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace framework {

enum class ErrorKind : std::uint8_t {
    failed,         // the request could not be carried out; the message says why
    up_to_date,     // the update endpoint has nothing to install: not a fault of the check
    malformed,      // the input does not parse at all (a reply that is not JSON)
    loop_ended,     // the event loop no longer runs
    window_closed,  // the window has been destroyed
};

struct Error {
    std::string message;
    ErrorKind kind = ErrorKind::failed;
};

}  // namespace framework

template <>
struct fmt::formatter<framework::Error> : fmt::formatter<std::string_view> {
    auto format(const framework::Error& e, fmt::format_context& ctx) const {
        return fmt::formatter<std::string_view>::format(e.message, ctx);
    }
};
