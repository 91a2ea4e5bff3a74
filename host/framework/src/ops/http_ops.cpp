#include "ops/http_scope.hpp"
#include "ops/op_args.hpp"
#include "ops/page_groups.hpp"

#include <map>

#include "http_client.hpp"
#include "utf8.hpp"

namespace framework::ops {

namespace {

constexpr int max_redirects = 10;

// CR or LF would end a line of the request early and NUL would cut it short on the wire.
bool one_line(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

std::expected<void, Error> fits_the_wire(const http::Request& request) {
    if (!one_line(request.method)) return std::unexpected(Error{"the method may not hold CR, LF or NUL"});
    for (const auto& [name, value] : request.headers) {
        if (!one_line(name) || !one_line(value))
            return std::unexpected(Error{"a header name or value may not hold CR, LF or NUL"});
    }
    return {};
}

std::expected<http::Request, Error> request_of(const nlohmann::ordered_json& json_args) {
    http::Request request;
    ArgReader args(json_args);
    auto url = args.required<std::string>("url");
    auto method = args.optional<std::string>("method");
    auto headers = args.optional<std::map<std::string, std::string>>("headers");
    auto body = args.optional<std::string>("body");
    auto timeout = args.optional<long>("timeout");
    if (args.error()) return std::unexpected(*args.error());
    request.url = *url;
    request.method = method.value_or("GET");
    for (auto& c : request.method) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (headers) request.headers.assign(headers->begin(), headers->end());
    request.body = body;
    request.timeout_seconds = timeout;
    request.connect_timeout_seconds = 30;
    request.decompress = true;
    if (auto fits = fits_the_wire(request); !fits) return std::unexpected(fits.error());
    return request;
}

nlohmann::ordered_json answer_of(const http::Response& response) {
    nlohmann::ordered_json headers = nlohmann::ordered_json::object();
    for (const auto& [name, value] : response.headers) {
        auto& slot = headers[valid_utf8(name)];
        slot = slot.is_string() ? slot.get<std::string>() + ", " + valid_utf8(value) : valid_utf8(value);
    }
    return {{"status", response.status},
            {"statusText", valid_utf8(response.status_text)},
            {"headers", std::move(headers)},
            {"body", valid_utf8(response.body)}};
}

// Redirects are followed only while they stay inside the allowed addresses; each hop is refused
// or sent from the I/O thread, where the answer to the one before arrived.
void fetch(http::Request request, std::vector<std::string> bases, int hop, Responder responder) {
    auto url = url_in_scope(request.url, bases);
    if (!url) return responder.reject(url.error().message);
    request.url = *url;
    http::send(request, [request, bases = std::move(bases), hop, responder = std::move(responder)](
                            http::Outcome response) mutable {
        if (!response) return responder.reject(fmt::format("the request failed: {}", response.error()));
        if (!response->redirect_to || hop == max_redirects) return responder.resolve(answer_of(*response));
        if (response->status == 303 || ((response->status == 301 || response->status == 302) && request.method == "POST")) {
            request.method = "GET";
            request.body.reset();
        }
        request.url = *response->redirect_to;
        fetch(std::move(request), std::move(bases), hop + 1, std::move(responder));
    });
}

}  // namespace

void register_http_ops(OpTable& table) {
    table.add("http", "fetch", [](Call call) {
        auto request = request_of(call.args);
        if (!request) return call.responder.reject(request.error().message);
        auto bases = call.app.config().scopes.http_allowed;
        // Refuse before leaving the main thread, so that a refused call has no effect at all.
        if (auto allowed = url_in_scope(request->url, bases); !allowed) return call.responder.reject(allowed.error().message);
        fetch(std::move(*request), std::move(bases), 0, std::move(call.responder));
    });
}

}  // namespace framework::ops
