/*
 * Checks the order in which draws are submitted: sort keys are built from depth, mesh and culling,
 * sorted, and read back as draw numbers. A separate test covers the view depth.
 */
#include "engine/render/draw_order.hpp"

#include <algorithm>
#include <gtest/gtest.h>

namespace engine {
namespace {

// Takes the keys by value, so sorting leaves the caller's vector in its own order.
std::vector<std::uint32_t> order_of(std::vector<DrawKey> keys) {
    sort_draws(keys);
    std::vector<std::uint32_t> order;
    for (const DrawKey& k : keys) {
        order.push_back(k.draw);
    }
    return order;
}

TEST(BlendedOrder, FarthestFirstAndTiesKeepTheirOrder) {
    const float depths[] = {3.0f, 12.5f, 0.2f, 12.5f, -4.0f, 7.0f, 1000.0f};
    std::vector<DrawKey> keys;
    for (std::uint32_t i = 0; i < std::size(depths); ++i) {
        keys.push_back({blended_sort_key(depths[i]), i});
    }
    // Behind the camera counts as depth 0, nearest of all.
    EXPECT_EQ(order_of(keys), (std::vector<std::uint32_t>{6, 1, 3, 5, 0, 2, 4}));
    // Draws 1 and 3 share depth 12.5. Reversing the input puts 3 first, yet 1 must still win, so
    // the tie is settled by draw number.
    std::reverse(keys.begin(), keys.end());
    EXPECT_EQ(order_of(keys), (std::vector<std::uint32_t>{6, 1, 3, 5, 0, 2, 4}))
        << "the input order must not decide the result";
}

TEST(BlendedOrder, DistinguishesCloseDepths) {
    std::vector<DrawKey> keys = {{blended_sort_key(4.4999f), 0}, {blended_sort_key(4.5f), 1}};
    EXPECT_EQ(order_of(keys), (std::vector<std::uint32_t>{1, 0}));
}

TEST(OpaqueOrder, GroupsByCullingThenMeshThenNearToFar) {
    struct Draw {
        bool cull;
        std::uint32_t mesh;
        float depth;
    };
    const Draw draws[] = {
        {true, 2, 5.0f},  // 0
        {false, 0, 1.0f}, // 1: double-sided draws come after all culled ones
        {true, 1, 9.0f},  // 2
        {true, 2, 1.0f},  // 3
        {true, 1, 2.0f},  // 4
        {false, 0, 0.5f}, // 5
    };
    std::vector<DrawKey> keys;
    for (std::uint32_t i = 0; i < std::size(draws); ++i) {
        keys.push_back({opaque_sort_key(draws[i].cull, draws[i].mesh, draws[i].depth), i});
    }
    // Culling outranks mesh, so mesh 0 comes last here. Mesh 1 gives draws 4 (2.0) and 2 (9.0),
    // mesh 2 gives 3 and 0, then the double-sided 5 and 1.
    EXPECT_EQ(order_of(keys), (std::vector<std::uint32_t>{4, 2, 3, 0, 5, 1}));
}

TEST(ViewDepth, IsTheDistanceAlongTheViewAxis) {
    glm::mat4 view(1.0f);
    view[3] = glm::vec4(0.0f, -1.6f, 0.0f, 1.0f); // camera at (0, 1.6, 0) looking down -Z
    // The sideways offset of 3 does not count: the point is 5 away in a straight line but 4 deep.
    EXPECT_FLOAT_EQ(view_depth(view, {3.0f, 1.6f, -4.0f}), 4.0f);
    EXPECT_FLOAT_EQ(view_depth(view, {0.0f, 9.0f, 2.0f}), -2.0f);
}

} // namespace
} // namespace engine
