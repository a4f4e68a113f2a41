#include "engine/core/random.hpp"

#include <gtest/gtest.h>

using namespace engine;

namespace {

TEST(Random, ScriptedSourceAnswersInOrderAndLogsEachDraw) {
    ScriptedRandom script({2, 1, 0, 0xFFFFFFFFu});
    ScopedRandom guard(script);
    EXPECT_EQ(random::range(0, 4), 2u);
    EXPECT_TRUE(random::boolean());
    EXPECT_FALSE(random::boolean());
    EXPECT_EQ(random::next_u32(), 0xFFFFFFFFu);
    using K = RandomDraw::Kind;
    EXPECT_EQ(script.draws(),
              (std::vector<RandomDraw>{{K::Range, 0, 4}, {K::Boolean}, {K::Boolean}, {K::U32}}));
}

TEST(Random, SubstituteIsOnlyForTheScopeThatPutItThere) {
    ScriptedRandom script({});
    {
        ScopedRandom guard(script);
        EXPECT_EQ(&thread_random(), &script);
    }
    EXPECT_NE(&thread_random(), &script);
}

TEST(Random, SeededRangesStayInsideAndReachBothEnds) {
    SeededRandom rng(7);
    bool low = false, high = false;
    for (int i = 0; i < 2000; ++i) {
        const std::uint64_t v = rng.range(3, 8);
        ASSERT_GE(v, 3u);
        ASSERT_LT(v, 8u);
        low |= v == 3;
        high |= v == 7;
        const float f = rng.unit_float();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
    EXPECT_TRUE(low && high);
}

TEST(Random, SameSeedSameDraws) {
    SeededRandom a(42), b(42);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(a.next_u32(), b.next_u32());
    }
}

} // namespace
