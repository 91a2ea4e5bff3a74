#include <gtest/gtest.h>

#include <embedded.hpp>
#include <framework/assets.hpp>

#include "app_fixture.hpp"
#include "gtk/native.hpp"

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

// Every file of the real web application reaches a page byte for byte.
class RealAssetSet : public AppFixture {};

TEST_F(RealAssetSet, EveryEntryIsServedByteForByte) {
    AssetSet set(kelmo::embedded::assets());
    ASSERT_FALSE(set.entries().empty());
    Builder builder;
    auto app = builder.build(Context{config(), set, {}, {}, {}});
    ASSERT_TRUE(app);
    apps_.push_back(*app);
    // A blank page of the set's origin: the real pages would start the whole application.
    auto window = *app->window_builder("probe", "./no-such-page.html").visible(false).build();
    ASSERT_TRUE(wait_loaded(window));

    nlohmann::ordered_json keys = nlohmann::ordered_json::array();
    nlohmann::ordered_json expected = nlohmann::ordered_json::object();
    for (const auto& entry : set.entries()) {
        auto content = AssetSet::decompress(entry);
        ASSERT_TRUE(content) << entry.key;
        long long sum = 0;
        for (unsigned char c : *content) {
            sum = (sum * 31 + c) % 1000000007;
        }
        keys.push_back(entry.key);
        expected[std::string(entry.key)] = {{"size", content->size()}, {"sum", sum}};
    }
    auto served = run_script(window, fmt::format(R"(
        const out = {{}};
        for (const key of {}) {{
          const r = await fetch(key);
          const bytes = new Uint8Array(await r.arrayBuffer());
          let sum = 0;
          for (const b of bytes) sum = (sum * 31 + b) % 1000000007;
          out[key] = {{size: bytes.length, sum}};
        }}
        return out)", keys.dump()));
    ASSERT_TRUE(served.ok) << served.error;
    for (const auto& [key, value] : expected.items()) {
        EXPECT_EQ(served.value[key], value) << key;
    }
}

}  // namespace
}  // namespace framework::testing
