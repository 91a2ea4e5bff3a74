// Refusals of one page are written once and then counted for the rest of their period.
#include <gtest/gtest.h>

#include "refusal_counter.hpp"

namespace framework {
namespace {

using namespace std::chrono_literals;
using Counted = RefusalCounter::Counted;

TEST(RefusalCounter, WritesTheFirstAndCountsTheRestPerPage) {
    RefusalCounter counter(3s);
    const RefusalCounter::Clock::time_point t0{};
    EXPECT_TRUE(counter.note("a", t0));
    EXPECT_FALSE(counter.counting());
    EXPECT_FALSE(counter.note("a", t0 + 1s));
    EXPECT_FALSE(counter.note("a", t0 + 2s));
    EXPECT_TRUE(counter.note("b", t0 + 2s));
    EXPECT_TRUE(counter.counting());

    EXPECT_TRUE(counter.take_due(t0 + 2999ms).empty());
    // A refusal after the period but before its count was written joins that count.
    EXPECT_FALSE(counter.note("a", t0 + 3500ms));
    EXPECT_EQ(counter.take_due(t0 + 4s), (std::vector<Counted>{{"a", 3}}));
    EXPECT_FALSE(counter.counting());

    // Written, the page starts afresh; a page refused only once leaves nothing to write.
    EXPECT_TRUE(counter.note("a", t0 + 4s));
    EXPECT_TRUE(counter.note("b", t0 + 6s));
    EXPECT_TRUE(counter.take_due(t0 + 60s).empty());
}

}  // namespace
}  // namespace framework
