#pragma once
// The updater's GET requests through the framework's HTTP client: redirects followed up to a
// limit, the body read piece by piece, the calling thread waiting for the answer.

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <framework/error.hpp>

namespace framework::updater {

// One fixed agent text for the check and the download (a literal, so data() ends with NUL).
inline constexpr std::string_view user_agent = "kelmo-framework-updater/1.0";

struct FetchRequest {
    std::string url;
    std::string accept;
    long max_redirects = 0;
    // After each piece of a 2xx answer's body: its size and the Content-Length header's value.
    std::function<void(std::size_t piece, std::optional<std::string_view> content_length)> on_piece;
};

struct FetchResponse {
    long status = 0;
    std::string body;
};

// Waits until the transfer ends; the error describes a request that got no answer.
std::expected<FetchResponse, Error> fetch(FetchRequest request);

// "404 Not Found"; a status without a known reason phrase gets "<unknown status code>".
std::string status_text(long status);

// The value of a Content-Length header when it is decimal digits, a leading "+" allowed.
std::optional<unsigned long long> content_length_value(std::string_view header);

}  // namespace framework::updater
