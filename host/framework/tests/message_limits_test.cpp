// The bounds on a page's message, checked on the raw text before anything reads it.
#include <gtest/gtest.h>

#include <string>

#include "message_limits.hpp"

namespace framework {
namespace {

std::string nested(std::size_t depth, std::string_view inner = "1") {
    return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

TEST(MessageLimits, DepthAndSizeAreBoundedOnTheRawText) {
    const std::string deep_refusal = "call refused: the message is nested deeper than 256 levels";
    struct Case {
        std::string text;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {nested(256), std::nullopt},
        {nested(257), deep_refusal},
        {nested(20'000), deep_refusal},
        {R"({"a":[)" + nested(255) + "]}", deep_refusal},
        // Brackets inside texts are no nesting, escaped quotation marks included.
        {"\"" + std::string(1000, '[') + "\"", std::nullopt},
        {R"(["\"[[[[", ")" + nested(255) + "]", std::nullopt},
        {R"(["\\")" + nested(256) + "]", deep_refusal},
        // Closing more than was opened does not buy depth.
        {std::string(10, ']') + nested(257), deep_refusal},
        {std::string(max_message_bytes, ' '), std::nullopt},
        {std::string(max_message_bytes + 1, ' '), "call refused: the message is larger than 8388608 bytes"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(message_over_limits(c.text), c.refusal) << c.text.substr(0, 40);
    }
}

}  // namespace
}  // namespace framework
