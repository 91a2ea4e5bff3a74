/*
 * Checks AssetSet on files compressed by TestAssets: lookup by key, decompression, refusal of
 * damaged entries, and the content type given to a key.
 */
#include <gtest/gtest.h>

#include <framework/assets.hpp>

#include "app_fixture.hpp"

namespace framework::testing {
namespace {

TEST(AssetSet, FindsByExactKeyAndDecompressesOrRefusesBrokenStreams) {
    TestAssets files;
    files.add("/b.js", "let b = 2;");
    files.add("/a.css", "a {}");
    files.add("/empty.txt", "");
    auto set = files.set();
    ASSERT_NE(set.find("/b.js"), nullptr);
    EXPECT_EQ(AssetSet::decompress(*set.find("/b.js")).value(), "let b = 2;");
    EXPECT_EQ(AssetSet::decompress(*set.find("/empty.txt")).value(), "");
    // Near misses of the stored keys: no extension, no leading slash, other case, a trailing
    // slash, and the empty key.
    for (auto missing : {"/b", "b.js", "/B.js", "/a.css/", ""}) {
        EXPECT_EQ(set.find(missing), nullptr) << missing;
    }

    const unsigned char garbage[] = {0x1b, 0xff, 0x00, 0x12, 0x34};
    // Four of the five broken entries reuse this stream, which decodes to the 10 bytes of "let b =
    // 2;". They fail by losing its last two bytes or by recording 11, 9 or 0 as the size.
    const auto& whole = *set.find("/b.js");
    // A stream is whole when it ends with the entry and decodes to exactly the recorded size.
    for (const auto& broken : {AssetEntry{"/garbage.js", garbage, sizeof garbage, 10},
                               AssetEntry{"/cut.js", whole.data, whole.size - 2, whole.unpacked_size},
                               AssetEntry{"/size-too-large.js", whole.data, whole.size, whole.unpacked_size + 1},
                               AssetEntry{"/size-too-small.js", whole.data, whole.size, whole.unpacked_size - 1},
                               AssetEntry{"/none.js", whole.data, whole.size, 0}}) {
        auto content = AssetSet::decompress(broken);
        // ASSERT leaves the test here, since error() must not be read when there is a value.
        ASSERT_FALSE(content) << broken.key;
        EXPECT_EQ(content.error().message,
                  fmt::format("asset {} is not a whole Brotli stream of {} bytes", broken.key, broken.unpacked_size));
    }
}

TEST(AssetSet, ContentTypesFollowTheExtension) {
    // The extension is matched without regard to case, and a dot in a folder name, as in
    // /dir.d/file, starts none.
    for (auto [key, type] : {std::pair{"/index.html", "text/html; charset=utf-8"},
                             std::pair{"/assets/js/index-1AFhx5L7.js", "text/javascript; charset=utf-8"},
                             std::pair{"/a.CSS", "text/css; charset=utf-8"},
                             std::pair{"/f.woff2", "font/woff2"},
                             std::pair{"/favicon.ico", "image/x-icon"},
                             std::pair{"/no_extension", "application/octet-stream"},
                             std::pair{"/dir.d/file", "application/octet-stream"}}) {
        EXPECT_EQ(content_type_of(key), type) << key;
    }
}

}  // namespace
}  // namespace framework::testing
