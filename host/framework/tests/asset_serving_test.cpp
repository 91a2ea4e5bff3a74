/*
 * Asks answer_asset for the same key three times with one DecodedAssets, first for a good file and
 * then for a broken entry, to pin down when a decoded body is kept and what failures return.
 */
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "asset_serving.hpp"

namespace framework::testing {
namespace {

const std::optional<std::string> no_policy;

// Most files are asked for once, by the one page that loads them; what is asked for again is
// likely to be asked for once more.
TEST(AssetServing, AFileIsKeptDecodedFromItsSecondRequestOn) {
    const std::string script(50000, 'x');
    TestAssets files;
    files.add("/app.js", script);
    auto set = files.set();
    DecodedAssets decoded;
    std::vector<AssetAnswer> answers;
    for (int i = 0; i < 3; ++i) {
        answers.push_back(answer_asset(set, decoded, no_policy, "/app.js"));
        EXPECT_EQ(answers.back().status, 200);
        EXPECT_EQ(*answers.back().body, script) << "request " << i + 1;
    }
    // body is a pointer, so these lines compare which buffer was sent; the loop above has already
    // compared the text.
    EXPECT_NE(answers[0].body, answers[1].body) << "the first decoding is not kept";
    EXPECT_EQ(answers[1].body, answers[2].body) << "the second is, and is sent again";
}

TEST(AssetServing, ABrokenEntryIsAnErrorAtEveryRequestAndAMissingOneNotFound) {
    const unsigned char garbage[] = {0x1b, 0xff, 0x00, 0x12, 0x34};
    // The recorded size, 10, is what the error message repeats below.
    const AssetEntry entries[] = {{"/broken.js", garbage, sizeof garbage, 10}};
    AssetSet set(entries);
    DecodedAssets decoded;
    for (int i = 0; i < 3; ++i) {
        auto broken = answer_asset(set, decoded, no_policy, "/broken.js");
        EXPECT_EQ(broken.status, 500);
        EXPECT_EQ(*broken.body, "asset /broken.js is not a whole Brotli stream of 10 bytes");
    }
    auto missing = answer_asset(set, decoded, no_policy, "/missing.js");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(*missing.body, "404 not found: /missing.js");
    // The message shows that / is looked up as /index.html, which this set does not hold.
    EXPECT_EQ(*answer_asset(set, decoded, no_policy, "/").body, "404 not found: /index.html");
}

}  // namespace
}  // namespace framework::testing
