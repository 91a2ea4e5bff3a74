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
    for (auto missing : {"/b", "b.js", "/B.js", "/a.css/", ""}) {
        EXPECT_EQ(set.find(missing), nullptr) << missing;
    }

    const unsigned char garbage[] = {0x1b, 0xff, 0x00, 0x12, 0x34};
    AssetEntry broken{"/broken.js", garbage, sizeof garbage};
    EXPECT_FALSE(AssetSet::decompress(broken));
    auto whole = set.find("/b.js");
    AssetEntry cut{"/cut.js", whole->data, whole->size - 2};
    EXPECT_FALSE(AssetSet::decompress(cut));
}

TEST(AssetSet, ContentTypesFollowTheExtension) {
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
