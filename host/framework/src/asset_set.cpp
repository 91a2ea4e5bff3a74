/*
 * Finds an asset by its exact key, unpacks its Brotli data and names the MIME type that belongs to
 * a key. The three steps share no mutable state: the lookup yields a pointer into the set's
 * entries, unpacking needs that one entry alone, and the type is judged from the key's text
 * without looking at the content.
 */
#include <framework/assets.hpp>

#include <algorithm>
#include <utility>

#include <brotli/decode.h>

#include "ascii_lower.hpp"

namespace framework {

const AssetEntry* AssetSet::find(std::string_view path) const {
    // The binary search needs entries_ sorted by key; out of order, existing keys could seem
    // absent. It stops at the first key not less than path, so the equality test tells a hit from
    // a mere neighbour.
    auto it = std::ranges::lower_bound(entries_, path, {}, &AssetEntry::key);
    return it != entries_.end() && it->key == path ? &*it : nullptr;
}

// One call into a buffer of the known size: the streaming decoder into a growing string took
// twice as long.
std::expected<std::string, Error> AssetSet::decompress(const AssetEntry& entry) {
    const std::size_t expected = entry.unpacked_size;
    std::string out;
    bool whole = false;
    // GCC 12's library hands the operation the capacity rather than the size asked for.
    out.resize_and_overwrite(expected, [&](char* buffer, std::size_t) {
        // Goes in as the buffer's capacity and comes back as the bytes written, so a valid stream
        // shorter than unpacked_size is caught only by the comparison below.
        std::size_t size = expected;
        whole = BrotliDecoderDecompress(entry.size, entry.data, &size, reinterpret_cast<std::uint8_t*>(buffer)) ==
                    BROTLI_DECODER_RESULT_SUCCESS &&
                size == expected;
        return whole ? size : 0;
    });
    if (!whole) {
        return std::unexpected(
            Error{fmt::format("asset {} is not a whole Brotli stream of {} bytes", entry.key, expected)});
    }
    return out;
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
    // A dot counts only in the last path segment: "v1.2/readme" gets the fallback type,
    // "lib/app.min.JS" is looked up as ".js".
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
