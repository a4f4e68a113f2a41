#include "engine/core/random.hpp"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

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

// Answers every 32-bit draw with one value, to pin down what the shared conversions make of it.
class ConstantSource final : public RandomSource {
  public:
    explicit ConstantSource(std::uint32_t v) : v_(v) {}
    std::uint32_t next_u32() override { return v_; }

  private:
    std::uint32_t v_;
};

TEST(Random, UnitFloatNeverReachesOne) {
    // A plain division by 2^32 rounds the largest draws up to 1.0f.
    ConstantSource top(0xFFFFFFFFu);
    EXPECT_LT(top.unit_float(), 1.0f);
    EXPECT_EQ(top.unit_float(), 1.0f - 0x1p-24f);
    EXPECT_EQ(ConstantSource(0).unit_float(), 0.0f);
}

TEST(Random, SeededDrawsAreEvenlySpread) {
    // Fixed seed, so the counts are fixed too; the bounds are four standard deviations wide.
    SeededRandom rng(2024);
    constexpr int draws = 10000;
    int heads = 0;
    std::array<int, 5> buckets{};
    std::array<int, 4> quarters{};
    for (int i = 0; i < draws; ++i) {
        heads += rng.boolean() ? 1 : 0;
        ++buckets[rng.range(10, 15) - 10];
        ++quarters[static_cast<int>(rng.unit_float() * 4.0f)];
    }
    EXPECT_NEAR(heads, draws / 2, 200);
    for (int n : buckets) {
        EXPECT_NEAR(n, draws / 5, 160);
    }
    for (int n : quarters) {
        EXPECT_NEAR(n, draws / 4, 175);
    }
}

TEST(Random, RangeEdges) {
    SeededRandom rng(3);
    EXPECT_EQ(rng.range(9, 10), 9u); // a range of one value
    for (int i = 0; i < 100; ++i) {
        ASSERT_GE(rng.range(UINT64_MAX - 2, UINT64_MAX), UINT64_MAX - 2);
        ASSERT_LT(rng.range(0, UINT64_MAX), UINT64_MAX);
    }
}

TEST(Random, EachThreadHasItsOwnGeneratorAndSubstitute) {
    ScriptedRandom script({});
    ScopedRandom guard(script);
    RandomSource* seen_there = nullptr;
    std::array<std::uint32_t, 2> there{}, other{};
    std::thread([&] {
        seen_there = &thread_random();
        there = {random::next_u32(), random::next_u32()};
    }).join();
    std::thread([&] { other = {random::next_u32(), random::next_u32()}; }).join();

    EXPECT_NE(seen_there, &script); // the substitute stays with the thread that put it there
    EXPECT_EQ(&thread_random(), &script);
    EXPECT_NE(there, other); // seeded from the operating system, not from a fixed value
}

} // namespace
