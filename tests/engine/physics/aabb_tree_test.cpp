// The static tree: a query reports exactly the boxes that overlap its region, and a tree built on
// the task pool's workers is the tree built on one thread.

#include "engine/app/task_pool.hpp"
#include "engine/physics/aabb_tree.hpp"
#include "slide_cases.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace engine::test {
namespace {

using detail::Aabb;
using detail::AabbTree;

std::vector<Aabb> random_boxes(std::size_t count) {
    CaseRandom random(4242u);
    std::vector<Aabb> boxes;
    for (std::size_t i = 0; i < count; ++i) {
        const glm::vec3 center{random.uniform(-200.0f, 200.0f), random.uniform(0.0f, 3.0f),
                               random.uniform(-200.0f, 200.0f)};
        // Long thin walls and wide floor tiles among small blocks, as a level has.
        const glm::vec3 half{random.uniform(0.05f, 4.5f), random.uniform(0.05f, 1.5f),
                             random.uniform(0.05f, 4.5f)};
        boxes.push_back({center - half, center + half});
    }
    return boxes;
}

std::vector<std::uint32_t> found(const AabbTree& tree, const Aabb& region) {
    std::vector<std::uint32_t> hits;
    tree.query(region, [&](std::uint32_t i) { hits.push_back(i); });
    std::sort(hits.begin(), hits.end());
    return hits;
}

TEST(AabbTree, QueriesFindExactlyTheOverlappingBoxesWhoeverBuiltTheTree) {
    const std::vector<Aabb> boxes = random_boxes(20000);
    AabbTree alone;
    alone.build(boxes);
    TaskPool pool(6);
    AabbTree shared;
    {
        const TaskPool::Scope scope(pool);
        shared.build(boxes);
    }
    ASSERT_TRUE(std::equal(alone.leaf_order().begin(), alone.leaf_order().end(),
                           shared.leaf_order().begin(), shared.leaf_order().end()));

    CaseRandom random(99u);
    for (int q = 0; q < 300; ++q) {
        const glm::vec3 center{random.uniform(-210.0f, 210.0f), random.uniform(-1.0f, 4.0f),
                               random.uniform(-210.0f, 210.0f)};
        const glm::vec3 half{random.uniform(0.1f, 6.0f), random.uniform(0.1f, 2.0f),
                             random.uniform(0.1f, 6.0f)};
        const Aabb region{center - half, center + half};
        std::vector<std::uint32_t> expected;
        for (std::uint32_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].overlaps(region)) {
                expected.push_back(i);
            }
        }
        ASSERT_EQ(found(alone, region), expected) << "query " << q;
        ASSERT_EQ(found(shared, region), expected) << "query " << q;
    }
}

} // namespace
} // namespace engine::test
