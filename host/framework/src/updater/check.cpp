#include "updater/check.hpp"

#include <optional>

#include <fmt/format.h>

#include "updater/http_fetch.hpp"
#include "updater/reply.hpp"
#include "updater/texts.hpp"
#include "updater/version.hpp"

namespace framework::updater {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

std::unexpected<Error> failure(std::string text) { return std::unexpected(Error{std::move(text)}); }

// The first usable reply of the endpoints, in their order.
std::expected<UpdateReply, Error> ask_endpoints(const AppConfig& config) {
    std::optional<std::string> kept;
    for (const auto& endpoint : config.updater.endpoints) {
        auto answer = fetch({endpoint_url(endpoint, config.version), "application/json", 10, {}});
        if (!answer || answer->status < 200 || answer->status > 299) {
            continue;
        }
        if (answer->status == 204) {
            return std::unexpected(Error{std::string(no_updates_text), ErrorKind::up_to_date});
        }
        auto reply = read_reply(answer->body);
        if (reply) {
            return std::move(*reply);
        }
        if (reply.error().kind == ErrorKind::malformed) {
            return std::unexpected(api_error(reply.error().message));
        }
        kept = fmt::format("JSON error: {}", reply.error());
    }
    return failure(kept.value_or("Could not fetch a valid release JSON from the remote"));
}

}  // namespace

std::string endpoint_url(std::string_view endpoint, std::string_view current_version) {
    std::string url(endpoint);
    replace_all(url, "{{current_version}}", current_version);
    replace_all(url, "{{target}}", update_target);
    replace_all(url, "{{arch}}", update_arch);
    return url;
}

CheckOutcome check_for_update(const AppConfig& config) {
    auto current = parse_version(config.version);
    if (!current) {
        return failure(fmt::format("the program's version `{}` is not a semantic version: {}", config.version,
                                   current.error()));
    }
    auto reply = ask_endpoints(config);
    if (!reply) {
        return std::unexpected(reply.error());
    }
    auto release = choose_release(*reply, fmt::format("{}-{}", update_target, update_arch));
    if (!release) {
        return std::unexpected(release.error());
    }
    return UpdateOffer{
        .available = compare(reply->version, *current) > 0,
        .version = to_string(reply->version),
        .current_version = config.version,
        .notes = reply->notes,
        .pub_date = reply->pub_date,
        .download_url = release->url,
        .signature = release->signature,
        .with_elevated_task = release->with_elevated_task,
    };
}

}  // namespace framework::updater
