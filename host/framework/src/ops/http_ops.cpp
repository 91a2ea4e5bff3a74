#include "ops/http_client.hpp"
#include "ops/http_scope.hpp"
#include "ops/op_args.hpp"
#include "ops/page_groups.hpp"

#include <framework/tasks.hpp>

#include <glib.h>

#include <map>

namespace framework::ops {

namespace {

constexpr int max_redirects = 10;

std::string valid_utf8(const std::string& bytes) {
    gchar* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
    std::string text = valid;
    g_free(valid);
    return text;
}

// CR or LF would end a line of the request early and NUL would cut it short on the wire.
bool one_line(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

std::expected<void, std::string> fits_the_wire(const HttpRequest& request) {
    if (!one_line(request.method)) return std::unexpected(std::string("the method may not hold CR, LF or NUL"));
    for (const auto& [name, value] : request.headers) {
        if (!one_line(name) || !one_line(value))
            return std::unexpected(std::string("a header name or value may not hold CR, LF or NUL"));
    }
    return {};
}

std::expected<HttpRequest, std::string> request_of(const nlohmann::ordered_json& args) {
    HttpRequest request;
    auto url = required_arg<std::string>(args, "url");
    auto method = optional_arg<std::string>(args, "method");
    auto headers = optional_arg<std::map<std::string, std::string>>(args, "headers");
    auto body = optional_arg<std::string>(args, "body");
    auto timeout = optional_arg<long>(args, "timeout");
    if (!url) return std::unexpected(url.error());
    if (!method) return std::unexpected(method.error());
    if (!headers) return std::unexpected(headers.error());
    if (!body) return std::unexpected(body.error());
    if (!timeout) return std::unexpected(timeout.error());
    request.url = *url;
    request.method = method->value_or("GET");
    for (auto& c : request.method) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (*headers) request.headers.assign((*headers)->begin(), (*headers)->end());
    request.body = *body;
    request.timeout_seconds = *timeout;
    if (auto fits = fits_the_wire(request); !fits) return std::unexpected(fits.error());
    return request;
}

// Redirects are followed only while they stay inside the allowed addresses.
std::expected<HttpResponse, std::string> fetch(HttpRequest request, const std::vector<std::string>& bases) {
    for (int hop = 0;; ++hop) {
        auto url = url_in_scope(request.url, bases);
        if (!url) return std::unexpected(url.error());
        request.url = *url;
        auto response = perform(request);
        if (!response || !response->redirect_to || hop == max_redirects) return response;
        if (response->status == 303 || ((response->status == 301 || response->status == 302) && request.method == "POST")) {
            request.method = "GET";
            request.body.reset();
        }
        request.url = *response->redirect_to;
    }
}

nlohmann::ordered_json answer_of(const HttpResponse& response) {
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

}  // namespace

void register_http_ops(OpTable& table) {
    table.add("http", "fetch", [](Call call) {
        auto request = request_of(call.args);
        if (!request) return call.responder.reject(request.error());
        auto bases = call.app.config().scopes.http_allowed;
        // Refuse before leaving the main thread, so that a refused call has no effect at all.
        if (auto allowed = url_in_scope(request->url, bases); !allowed) return call.responder.reject(allowed.error());
        spawn_io([request = std::move(*request), bases = std::move(bases), responder = std::move(call.responder)] {
            auto response = fetch(request, bases);
            if (response) responder.resolve(answer_of(*response));
            else responder.reject(response.error());
        });
    });
}

}  // namespace framework::ops
