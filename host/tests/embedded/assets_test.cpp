/*
 * Checks the table of Brotli-compressed UI files linked into the program against the build output
 * on disk, and the two linked icon images by their PNG headers. An asset test finds a key by
 * binary search or walks the table, unpacks the entry, then compares the bytes with the file below
 * `dist` or searches the text for references. The lookup needs sorted keys, so a failure of the
 * order test can bring lookup failures with it.
 */
#include <brotli/decode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "embedded.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path dist = KELMO_UI_DIST;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One-shot decoding fails unless the stream ends exactly where the entry ends.
std::optional<std::string> decode(const framework::AssetEntry& entry, std::size_t expected_size) {
    // The expected size is the room the decoder gets: an entry that unpacks to more fails. One
    // that unpacks to less succeeds and is cut to its true size below, so callers still have to
    // compare.
    std::string out(expected_size, '\0');
    std::size_t size = out.size();
    if (BrotliDecoderDecompress(entry.size, entry.data, &size,
                                reinterpret_cast<std::uint8_t*>(out.data())) !=
        BROTLI_DECODER_RESULT_SUCCESS) {
        return std::nullopt;
    }
    out.resize(size);
    return out;
}

const framework::AssetEntry* find(std::string_view key) {
    auto entries = kelmo::embedded::assets();
    // Needs the table sorted by key. A missing key lands on the next greater one or on the end,
    // hence both checks before the entry is returned.
    auto it = std::ranges::lower_bound(entries, key, {}, &framework::AssetEntry::key);
    return it != entries.end() && it->key == key ? &*it : nullptr;
}

std::string page(std::string_view key) {
    const auto* entry = find(key);
    if (!entry) return {};
    // The key's leading slash must go first: joining an absolute path to `dist` would drop `dist`.
    // file_size throws if the file is missing, while a failed decoding gives an empty text, as an
    // unknown key does.
    return decode(*entry, fs::file_size(dist / fs::path(key).relative_path())).value_or("");
}

TEST(Assets, KeysAreSortedAndUnique) {
    auto entries = kelmo::embedded::assets();
    ASSERT_FALSE(entries.empty());
    for (std::size_t i = 1; i < entries.size(); ++i) {
        // Strictly less, so a duplicate key fails as a wrong order does.
        EXPECT_LT(entries[i - 1].key, entries[i].key) << "at entry " << i;
    }
}

TEST(Assets, HoldExactlyTheFilesOfTheBuildOutput) {
    std::set<std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(dist)) {
        if (item.is_regular_file()) {
            files.insert("/" + item.path().lexically_relative(dist).generic_string());
        }
    }
    std::set<std::string> keys;
    for (const auto& entry : kelmo::embedded::assets()) keys.emplace(entry.key);
    EXPECT_EQ(keys, files);
}

// Also where Brotli gains nothing (the PNG pictures, the web fonts) the entry is a stream; the
// table gives the size it decodes to, which the framework decodes into at once.
TEST(Assets, EveryEntryDecompressesToItsFile) {
    for (const auto& entry : kelmo::embedded::assets()) {
        const fs::path file = dist / fs::path(entry.key).relative_path();
        const std::string bytes = read_file(file);
        EXPECT_EQ(entry.unpacked_size, bytes.size()) << entry.key;
        auto decoded = decode(entry, bytes.size());
        ASSERT_TRUE(decoded) << entry.key << " is not one whole Brotli stream";
        EXPECT_TRUE(*decoded == bytes) << entry.key << " decodes to other bytes";
    }
}

TEST(Assets, HoldThePagesTheWindowsOpen) {
    for (const char* key : {"/index.html", "/splashscreen_cube.html", "/splashscreen.html",
                            "/logo.png", "/logo.ico", "/js/mathjax/tex-mml-chtml.js"}) {
        EXPECT_NE(find(key), nullptr) << key;
    }
}

// Relative references must resolve inside the set, or the page loads without them.
TEST(Assets, PagesReferOnlyToEntriesOfTheSet) {
    // Captures what follows `./` up to the next quote: `src="./logo.png"` gives `logo.png`, looked
    // up as `/logo.png`. References without `./` are not matched.
    const std::regex reference(R"re((?:src="|href="|url\(')\./([^"']+))re");
    for (const char* key : {"/index.html", "/splashscreen_cube.html", "/splashscreen.html"}) {
        const std::string text = page(key);
        ASSERT_FALSE(text.empty()) << key;
        int count = 0;
        for (std::sregex_iterator it(text.begin(), text.end(), reference), end; it != end; ++it) {
            ++count;
            EXPECT_NE(find("/" + (*it)[1].str()), nullptr) << key << " refers to " << (*it)[1];
        }
        // With no match the loop checks nothing, so a page without references must fail here.
        EXPECT_GT(count, 0) << key;
    }
}

struct PngHeader {
    std::uint32_t width, height;
    int bit_depth, colour_type;
};

std::optional<PngHeader> png_header(std::span<const unsigned char> png) {
    static constexpr unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Offset 25 is the last byte read, so 26 bytes are the least. The signature takes 8 bytes and
    // the chunk length 4, which puts the type at 12 and the width at 16.
    if (png.size() < 26 || !std::equal(std::begin(signature), std::end(signature), png.begin()) ||
        !std::equal(png.begin() + 12, png.begin() + 16, "IHDR")) {
        return std::nullopt;
    }
    auto be32 = [&](std::size_t at) {
        // Widened before the shift, as a plain byte becomes an int, which 0x89 << 24 overflows.
        // The bytes 0, 0, 2, 0 give 512.
        return std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 |
               std::uint32_t{png[at + 2]} << 8 | png[at + 3];
    };
    return PngHeader{be32(16), be32(20), png[24], png[25]};
}

TEST(Images, AreRgbaPngsOfTheirSize) {
    constexpr int rgba = 6;
    struct Case {
        const char* name;
        std::span<const unsigned char> png;
        std::uint32_t side;
    };
    for (const auto& [name, png, side] : {Case{"window icon", kelmo::embedded::window_icon_png(), 32},
                                          Case{"tray image", kelmo::embedded::tray_icon_png(), 512}}) {
        auto header = png_header(png);
        ASSERT_TRUE(header) << name;
        EXPECT_EQ(header->width, side) << name;
        EXPECT_EQ(header->height, side) << name;
        EXPECT_EQ(header->bit_depth, 8) << name;
        EXPECT_EQ(header->colour_type, rgba) << name;
        // the whole file is linked in: it ends with the IEND chunk
        ASSERT_GE(png.size(), 12u);
        // The closing chunk is 12 bytes, a length, the type and a checksum of 4 each, so its type
        // starts 8 bytes before the end.
        EXPECT_TRUE(std::equal(png.end() - 8, png.end() - 4, "IEND")) << name;
    }
}

}  // namespace
