// The program's own asset set as the framework serves it to a web view.
#include <gtest/gtest.h>

#include <framework/application.hpp>

#include "app_fixture.hpp"
#include "embedded.hpp"

namespace {

using framework::testing::AppFixture;
using framework::testing::run_script;
using framework::testing::wait_loaded;

// Every file of the real web application reaches a page byte for byte.
class RealAssetSet : public AppFixture {};

TEST_F(RealAssetSet, EveryEntryIsServedByteForByte) {
    framework::AssetSet set(kelmo::embedded::assets());
    ASSERT_FALSE(set.entries().empty());
    framework::Builder builder;
    auto app = builder.build(framework::Context{config(), set, {}, {}});
    ASSERT_TRUE(app);
    apps_.push_back(*app);
    // A blank page of the set's origin: the real pages would start the whole application.
    auto window = *app->window_builder("probe", "./no-such-page.html").visible(false).build();
    ASSERT_TRUE(wait_loaded(window));

    nlohmann::ordered_json keys = nlohmann::ordered_json::array();
    nlohmann::ordered_json expected = nlohmann::ordered_json::object();
    for (const auto& entry : set.entries()) {
        auto content = framework::AssetSet::decompress(entry);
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
