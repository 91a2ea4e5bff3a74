#include "asset_serving.hpp"

#include <fmt/format.h>

#include <framework/log_sink.hpp>

namespace framework {

std::expected<AssetBody, Error> DecodedAssets::file(const AssetEntry& entry) {
    auto [requested, first] = requested_.try_emplace(&entry);
    if (requested->second) {
        return requested->second;
    }
    auto content = AssetSet::decompress(entry);
    if (!content) {
        return std::unexpected(content.error());
    }
    auto body = std::make_shared<const std::string>(std::move(*content));
    if (!first) {
        requested->second = body;
    }
    return body;
}

AssetAnswer answer_asset(const AssetSet& assets, DecodedAssets& decoded, const std::optional<std::string>& csp,
                         std::string path) {
    constexpr std::string_view plain_text = "text/plain; charset=utf-8";
    if (path.empty() || path == "/") {
        path = "/index.html";
    }
    const auto* entry = assets.find(path);
    if (entry == nullptr) {
        return {404, plain_text, std::make_shared<const std::string>(fmt::format("404 not found: {}", path)),
                std::nullopt};
    }
    auto content = decoded.file(*entry);
    if (!content) {
        log(LogLevel::error, "asset {}: {}", path, content.error());
        return {500, plain_text, std::make_shared<const std::string>(content.error().message), std::nullopt};
    }
    const auto type = content_type_of(path);
    return {200, type, std::move(*content), type.starts_with("text/html") ? csp : std::nullopt};
}

}  // namespace framework
