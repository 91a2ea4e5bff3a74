#include "ops/http_scope.hpp"

#include "ascii_lower.hpp"
#include "curl_library.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <memory>
#include <optional>
#include <ranges>

namespace framework::ops {

namespace {

struct UrlParts {
    std::string normalised;
    std::string scheme;
    std::string host;
    std::string port;
    std::string path;  // percent-decoded
};

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_library()->url_cleanup(url); }
};

std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_library()->url_get(url, which, &text, flags) != CURLUE_OK) return std::nullopt;
    std::string out(text);
    curl_library()->free(text);
    return out;
}

// Read by libcurl's own parser, which the client then follows; without it nothing is in scope.
std::optional<UrlParts> parse(std::string_view text) {
    const auto& curl = curl_library();
    if (!curl) return std::nullopt;
    std::unique_ptr<CURLU, UrlDeleter> url(curl->url());
    if (!url || curl->url_set(url.get(), CURLUPART_URL, std::string(text).c_str(), 0) != CURLUE_OK) return std::nullopt;
    auto normalised = part(url.get(), CURLUPART_URL);
    auto scheme = part(url.get(), CURLUPART_SCHEME);
    auto host = part(url.get(), CURLUPART_HOST);
    auto port = part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    auto path = part(url.get(), CURLUPART_PATH, CURLU_URLDECODE);
    if (!normalised || !scheme || !host || !port || !path) return std::nullopt;
    return UrlParts{*normalised, ascii_lower(*scheme), ascii_lower(*host), *port, *path};
}

// Dot segments left after decoding were written encoded; a server may still honour them.
bool has_dot_segment(std::string_view path) {
    for (auto segment : std::views::split(path, '/')) {
        const std::string_view s(segment.begin(), segment.end());
        if (s == "." || s == "..") return true;
    }
    return path.find('\\') != std::string_view::npos;
}

bool path_below(std::string_view path, std::string_view base) {
    if (base.ends_with('/')) return path.starts_with(base) || path == base.substr(0, base.size() - 1);
    return path == base || (path.starts_with(base) && path[base.size()] == '/');
}

bool within(const UrlParts& target, const UrlParts& base) {
    return target.scheme == base.scheme && target.host == base.host && target.port == base.port &&
           path_below(target.path, base.path);
}

}  // namespace

std::expected<std::string, Error> url_in_scope(std::string_view url, const std::vector<std::string>& bases) {
    const auto target = parse(url);
    if (!target || (target->scheme != "http" && target->scheme != "https"))
        return std::unexpected(Error{fmt::format("`{}` is not a valid http or https address", url)});
    if (!has_dot_segment(target->path)) {
        for (std::string_view base_text : bases) {
            if (base_text.ends_with('*')) base_text.remove_suffix(1);
            const auto base = parse(base_text);
            if (base && within(*target, *base)) return target->normalised;
        }
    }
    return std::unexpected(Error{fmt::format("`{}` is outside the addresses this application may request", url)});
}

}  // namespace framework::ops
