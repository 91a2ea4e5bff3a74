#include "updater/http_fetch.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <charconv>
#include <map>
#include <memory>

namespace framework::updater {
namespace {

// Once as the program starts, before any thread: set up by the first fetch instead, on a worker,
// it could still be setting up the TLS library while the process ends and takes that down.
const CURLcode curl_started [[maybe_unused]] = curl_global_init(CURL_GLOBAL_DEFAULT);

struct Transfer {
    CURL* curl = nullptr;
    const FetchRequest* request = nullptr;
    FetchResponse response;
};

bool is_success(long status) { return status >= 200 && status <= 299; }

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    long status = 0;
    curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
    if (!is_success(status)) {
        return size * count;  // an error page: only its status matters
    }
    transfer.response.body.append(data, size * count);
    if (transfer.request->on_piece) {
        std::optional<std::string_view> length;
        curl_header* header = nullptr;
        if (curl_easy_header(transfer.curl, "Content-Length", 0, CURLH_HEADER, -1, &header) == CURLHE_OK) {
            length = header->value;
        }
        transfer.request->on_piece(size * count, length);
    }
    return size * count;
}

}  // namespace

std::expected<FetchResponse, std::string> fetch(const FetchRequest& request) {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        return std::unexpected(std::string("the HTTP client could not start"));
    }
    const std::string accept = "Accept: " + request.accept;
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(curl_slist_append(nullptr, accept.c_str()),
                                                                        &curl_slist_free_all);
    Transfer transfer{curl.get(), &request, {}};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_USERAGENT, user_agent.data());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, request.max_redirects);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    if (const CURLcode code = curl_easy_perform(c); code != CURLE_OK) {
        return std::unexpected(fmt::format("the request to {} failed: {}", request.url, curl_easy_strerror(code)));
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &transfer.response.status);
    return std::move(transfer.response);
}

std::string status_text(long status) {
    static const std::map<long, std::string_view> reasons = {
        {100, "Continue"}, {101, "Switching Protocols"}, {102, "Processing"},
        {200, "OK"}, {201, "Created"}, {202, "Accepted"}, {203, "Non Authoritative Information"},
        {204, "No Content"}, {205, "Reset Content"}, {206, "Partial Content"}, {207, "Multi-Status"},
        {208, "Already Reported"}, {226, "IM Used"},
        {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"},
        {304, "Not Modified"}, {305, "Use Proxy"}, {307, "Temporary Redirect"}, {308, "Permanent Redirect"},
        {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"},
        {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"},
        {411, "Length Required"}, {412, "Precondition Failed"}, {413, "Payload Too Large"},
        {414, "URI Too Long"}, {415, "Unsupported Media Type"}, {416, "Range Not Satisfiable"},
        {417, "Expectation Failed"}, {418, "I'm a teapot"}, {421, "Misdirected Request"},
        {422, "Unprocessable Entity"}, {423, "Locked"}, {424, "Failed Dependency"}, {426, "Upgrade Required"},
        {428, "Precondition Required"}, {429, "Too Many Requests"}, {431, "Request Header Fields Too Large"},
        {451, "Unavailable For Legal Reasons"},
        {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
        {503, "Service Unavailable"}, {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"},
        {506, "Variant Also Negotiates"}, {507, "Insufficient Storage"}, {508, "Loop Detected"},
        {510, "Not Extended"}, {511, "Network Authentication Required"},
    };
    const auto it = reasons.find(status);
    return fmt::format("{} {}", status, it == reasons.end() ? std::string_view("<unknown status code>") : it->second);
}

std::optional<unsigned long long> content_length_value(std::string_view header) {
    if (header.starts_with('+')) {
        header.remove_prefix(1);
    }
    unsigned long long value = 0;
    if (header.empty() || header.front() < '0' || header.front() > '9') {
        return std::nullopt;
    }
    auto [end, ec] = std::from_chars(header.data(), header.data() + header.size(), value);
    if (ec != std::errc() || end != header.data() + header.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace framework::updater
