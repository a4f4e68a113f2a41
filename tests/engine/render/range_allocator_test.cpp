/*
 * Tests an allocator that hands out offsets into a buffer of a given capacity. Requests take the
 * first hole that fits, freed neighbours merge, and growing adds room at the end. A request that
 * no single hole can hold yields no offset.
 */
#include "engine/render/range_allocator.hpp"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(RangeAllocator, HandsOutDisjointRangesUntilFull) {
    RangeAllocator a(100);
    EXPECT_EQ(a.allocate(40), 0u);
    EXPECT_EQ(a.allocate(50), 40u);
    // Only 10 units remain after 40 and 50. The refusal must take nothing, as the next request
    // needs exactly those 10.
    EXPECT_EQ(a.allocate(11), std::nullopt);
    EXPECT_EQ(a.allocate(10), 90u);
    EXPECT_EQ(a.used(), 100u);
    EXPECT_EQ(a.free_ranges(), 0u);
}

TEST(RangeAllocator, FreeingEverythingInAnyOrderLeavesOneRange) {
    // A level unloads its meshes in whatever order the store frees them.
    const int orders[][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 3, 0, 2}, {2, 0, 3, 1}};
    // In the order 1, 3, 0, 2 the last free fills 32 to 48 and must join the ranges on both sides.
    for (const auto& order : orders) {
        RangeAllocator a(64);
        std::uint64_t offsets[4];
        for (int i = 0; i < 4; ++i) {
            offsets[i] = *a.allocate(16);
        }
        for (int i : order) {
            a.free(offsets[i], 16);
        }
        EXPECT_EQ(a.used(), 0u);
        EXPECT_EQ(a.free_ranges(), 1u);
        EXPECT_EQ(a.allocate(64), 0u) << "the whole buffer is one range again";
    }
}

TEST(RangeAllocator, ReusesAHoleAndGrowsAtTheEnd) {
    RangeAllocator a(30);
    const auto first = *a.allocate(10);
    const auto second = *a.allocate(10);
    (void)*a.allocate(10);
    a.free(first, 10);
    EXPECT_EQ(a.allocate(10), first) << "first fit takes the hole";
    a.free(second, 10);
    EXPECT_EQ(a.allocate(15), std::nullopt);
    // The third range still occupies 20 to 30, which keeps the hole at 10 from joining the tail at
    // 30.
    a.grow(40);
    EXPECT_EQ(a.allocate(15), std::nullopt) << "the hole (10) and the new tail (10) are apart";
    EXPECT_EQ(a.allocate(10), second);
    EXPECT_EQ(a.allocate(10), 30u);
    EXPECT_EQ(a.capacity(), 40u);
    EXPECT_EQ(a.allocate(0), 0u) << "an empty range takes nothing";
}

TEST(RangeAllocatorDeathTest, FreeingTwiceStops) {
    RangeAllocator a(32);
    const auto r = *a.allocate(8);
    (void)*a.allocate(8);
    a.free(r, 8);
    EXPECT_DEATH(a.free(r, 8), "range freed twice");
}

} // namespace
} // namespace engine
