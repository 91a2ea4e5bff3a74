#include <framework/assets.hpp>

#include <algorithm>
#include <array>
#include <utility>

#include <brotli/decode.h>

#include "ascii_lower.hpp"

namespace framework {

const AssetEntry* AssetSet::find(std::string_view path) const {
    auto it = std::ranges::lower_bound(entries_, path, {}, &AssetEntry::key);
    return it != entries_.end() && it->key == path ? &*it : nullptr;
}

std::expected<std::string, Error> AssetSet::decompress(const AssetEntry& entry) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!decoder) {
        return std::unexpected(Error{"cannot create a Brotli decoder"});
    }
    std::string out;
    std::array<std::uint8_t, 64 * 1024> chunk;
    std::size_t available_in = entry.size;
    const std::uint8_t* next_in = entry.data;
    for (;;) {
        std::size_t available_out = chunk.size();
        std::uint8_t* next_out = chunk.data();
        auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                    &available_out, &next_out, nullptr);
        out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - available_out);
        if (result == BROTLI_DECODER_RESULT_SUCCESS) {
            return out;
        }
        if (result == BROTLI_DECODER_RESULT_ERROR ||
            (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && available_in == 0)) {
            return std::unexpected(Error{fmt::format("asset {} is not a whole Brotli stream", entry.key)});
        }
    }
}

std::string_view content_type_of(std::string_view key) {
    static constexpr std::pair<std::string_view, std::string_view> types[] = {
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
        {".eot", "application/vnd.ms-fontobject"},
        {".txt", "text/plain; charset=utf-8"},
        {".wasm", "application/wasm"},
    };
    auto dot = key.rfind('.');
    if (dot != std::string_view::npos && key.find('/', dot) == std::string_view::npos) {
        auto ext = ascii_lower(key.substr(dot));
        for (auto [suffix, type] : types) {
            if (ext == suffix) {
                return type;
            }
        }
    }
    return "application/octet-stream";
}

}  // namespace framework
