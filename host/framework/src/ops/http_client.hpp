#pragma once
// One HTTP exchange through libcurl, blocking the calling thread; redirects are not followed.

#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <framework/error.hpp>

namespace framework::ops {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HttpHeaders headers;
    std::optional<std::string> body;
    std::optional<long> timeout_seconds;
};

struct HttpResponse {
    long status = 0;
    std::string status_text;
    HttpHeaders headers;  // names in lower case, in the order received
    std::string body;
    std::optional<std::string> redirect_to;  // absolute, for a 3xx answer with a Location
};

std::expected<HttpResponse, Error> perform(const HttpRequest& request);

}  // namespace framework::ops
