#include "engine/render/frustum.hpp"
#include "engine/transform/transform.hpp"

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>
#include <numbers>

namespace engine {
namespace {

// The engine's default camera at `position`, turned by `yaw` about +Y, at 16:9.
Frustum camera_frustum(glm::vec3 position, float yaw = 0.0f) {
    const Transform t = Transform::from_translation(position).with_rotation(
        glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f)));
    const glm::mat4 vp =
        projection_matrix(PerspectiveProjection{}, 16.0f / 9.0f) * view_matrix(t.to_matrix());
    return Frustum::from_view_projection(vp);
}

CenteredAabb unit_box_at(glm::vec3 c) {
    return {c, glm::vec3(0.5f)};
}

TEST(FrustumCulling, KeepsWhatIsAheadAndDropsWhatIsBehindBesideOrBeyond) {
    const Frustum f = camera_frustum({0.0f, 1.6f, 0.0f});
    struct Case {
        glm::vec3 center;
        bool visible;
        const char* what;
    };
    const Case cases[] = {
        {{0, 1.6f, -5}, true, "straight ahead"},
        {{0, 1.6f, 5}, false, "behind"},
        {{30, 1.6f, -5}, false, "far to the right"},
        {{-30, 1.6f, -5}, false, "far to the left"},
        {{0, 40, -5}, false, "far above"},
        {{0, 1.6f, -999}, true, "just before the far plane"},
        {{0, 1.6f, -1002}, false, "beyond the far plane"},
        {{0, 1.6f, 0.3f}, true, "straddling the camera"},
        // 45 degree vertical field of view: at 10 ahead the view reaches 4.14 up; at 16:9, 7.36
        // to the side. A box whose near edge just crosses that line still counts.
        {{7.8f, 1.6f, -10}, true, "overlapping the right edge"},
        {{8.6f, 1.6f, -10}, false, "just past the right edge"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.intersects(unit_box_at(c.center)), c.visible) << c.what;
    }
}

TEST(FrustumCulling, FollowsTheCamerasTurn) {
    // Turned a quarter to the left (positive yaw about +Y), the camera looks down -X.
    const Frustum f = camera_frustum({0.0f, 0.0f, 0.0f}, std::numbers::pi_v<float> / 2.0f);
    EXPECT_TRUE(f.intersects(unit_box_at({-10, 0, 0})));
    EXPECT_FALSE(f.intersects(unit_box_at({10, 0, 0})));
    EXPECT_FALSE(f.intersects(unit_box_at({0, 0, -10})));
}

TEST(FrustumCulling, PlanesAreNormalised) {
    const Frustum f = camera_frustum({1.0f, 2.0f, 3.0f}, 0.7f);
    for (const glm::vec4& p : f.planes) {
        EXPECT_NEAR(glm::length(glm::vec3(p)), 1.0f, 1e-5f);
    }
}

TEST(TransformedAabb, EnclosesTheMovedTurnedAndScaledBox) {
    const CenteredAabb local{{1.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 0.5f}};
    Transform t = Transform::from_xyz(10.0f, 0.0f, 0.0f)
                      .with_rotation(glm::angleAxis(std::numbers::pi_v<float> / 2.0f,
                                                    glm::vec3(0.0f, 1.0f, 0.0f)));
    t.scale = glm::vec3(2.0f);
    const CenteredAabb world = transform_aabb(local, t.to_matrix());
    // A quarter turn about Y takes +X to -Z: the centre (1, 0, 0) scaled by 2 lands at
    // (10, 0, -2), and the X and Z extents swap.
    EXPECT_NEAR(world.center.x, 10.0f, 1e-5f);
    EXPECT_NEAR(world.center.z, -2.0f, 1e-5f);
    EXPECT_NEAR(world.half_extents.x, 1.0f, 1e-5f);
    EXPECT_NEAR(world.half_extents.y, 2.0f, 1e-5f);
    EXPECT_NEAR(world.half_extents.z, 4.0f, 1e-5f);
}

TEST(ViewMatrix, InvertsTheCameraPose) {
    const Transform t =
        Transform::from_xyz(3.0f, 1.6f, -2.0f)
            .with_rotation(glm::angleAxis(0.4f, glm::normalize(glm::vec3(1, 2, 0))));
    const glm::mat4 v = view_matrix(t.to_matrix());
    const glm::vec4 eye = v * glm::vec4(t.translation, 1.0f);
    EXPECT_NEAR(glm::length(glm::vec3(eye)), 0.0f, 1e-5f);
    const glm::vec3 ahead = t.translation + t.forward() * 5.0f;
    const glm::vec4 in_view = v * glm::vec4(ahead, 1.0f);
    EXPECT_NEAR(in_view.x, 0.0f, 1e-5f);
    EXPECT_NEAR(in_view.y, 0.0f, 1e-5f);
    EXPECT_NEAR(in_view.z, -5.0f, 1e-5f);
}

} // namespace
} // namespace engine
