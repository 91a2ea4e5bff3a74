#pragma once
// The framework's HTTP client: libcurl's multi interface on one I/O thread, which waits for every
// transfer under way at once, so that no thread is held per request.

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <framework/error.hpp>

namespace framework::http {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Request {
    std::string method = "GET";
    std::string url;
    Headers headers;
    std::optional<std::string> body;
    std::optional<long> timeout_seconds;  // the whole exchange; none: no limit
    std::optional<long> connect_timeout_seconds;
    long max_redirects = 0;  // 0: a redirect is the answer, not followed
    std::optional<std::string> user_agent;
    bool decompress = false;  // offer the encodings libcurl undoes, and undo them
    // After each piece of a 2xx answer's body: the piece's size and the Content-Length header.
    std::function<void(std::size_t piece, std::optional<std::string_view> content_length)> on_piece;
};

struct Response {
    long status = 0;
    std::string status_text;
    Headers headers;  // names in lower case, in the order received
    std::string body;
    std::optional<std::string> redirect_to;  // absolute, for a 3xx answer with a Location
};

using Outcome = std::expected<Response, Error>;

// Any thread. Hands the request to the I/O thread and returns; done runs there once the exchange
// has ended, with the answer or libcurl's description of why none came. on_piece runs there too.
// When the client cannot start (libcurl missing), done runs at once on this thread.
void send(Request request, std::function<void(Outcome)> done);

// Sends and waits for the outcome: for threads that may wait, never the main or the I/O thread.
Outcome fetch(Request request);

}  // namespace framework::http
