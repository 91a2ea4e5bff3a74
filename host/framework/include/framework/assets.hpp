#pragma once
// The asset set compiled into a program: files keyed by their path, each one Brotli stream.

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include <framework/error.hpp>

namespace framework {

struct AssetEntry {
    std::string_view key;  // "/index.html"
    const unsigned char* data;
    std::size_t size;
    std::size_t unpacked_size;  // the file's own size, which the stream decodes to
};

class AssetSet {
public:
    AssetSet() = default;
    // entries must be sorted by key and outlive the set.
    explicit AssetSet(std::span<const AssetEntry> entries) : entries_(entries) {}

    const AssetEntry* find(std::string_view path) const;
    std::span<const AssetEntry> entries() const { return entries_; }

    // The file, or an error when the stream is broken or does not decode to unpacked_size bytes.
    static std::expected<std::string, Error> decompress(const AssetEntry& entry);

private:
    std::span<const AssetEntry> entries_;
};

// The content type served for a key, chosen by its extension.
std::string_view content_type_of(std::string_view key);

}  // namespace framework
