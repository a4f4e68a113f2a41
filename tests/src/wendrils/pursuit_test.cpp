#include "src/player/play_fixture.hpp"

#include <cmath>
#include <numbers>

namespace vennaroth::test {
namespace {

// The player's rig with the eye at the origin, facing -Z: the view cone's apex is the origin.
class WendrilPursuit : public PlayFixture {
  protected:
    engine::Entity body_at_eye_height_zero() { return spawn_rig({0.0f, 0.0f, 0.0f}); }

    /// After one chasing frame from `from`: the Wendril moved speed x frame towards the player's
    /// body on the horizontal plane and kept its height and rotation.
    void expect_chase_step(engine::Entity wendril, glm::vec3 from, glm::vec3 player,
                           float distance = 2.0f * frame) {
        const engine::Transform& t = transform(wendril);
        const glm::vec3 moved = t.translation - from;
        // Rounding of the coordinates themselves grows with the distance from the origin.
        const float tolerance = 1e-6f + 2e-7f * glm::length(from);
        EXPECT_NEAR(glm::length(moved), distance, tolerance);
        EXPECT_EQ(moved.y, 0.0f);
        const glm::vec2 towards = glm::normalize(glm::vec2(player.x - from.x, player.z - from.z));
        EXPECT_NEAR(moved.x, towards.x * distance, tolerance);
        EXPECT_NEAR(moved.z, towards.y * distance, tolerance);
        EXPECT_EQ(t.rotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
};

TEST_F(WendrilPursuit, StandsInsideTheViewConeAndWalksOutsideIt) {
    const struct {
        float heading;    // the body's turn about +Y; 0 faces -Z
        glm::vec3 at;     // the Wendril
        bool walls_ahead; // walls between the camera and everything in front of it
        bool seen;
    } cases[] = {
        {0.0f, {3.0f, 1.0f, -2.0f}, false, true},     // dot 0.5547
        {0.0f, {2.0f, 1.0f, -1.0f}, false, false},    // dot 0.4472
        {0.0f, {0.0f, 1.0f, -100.0f}, true, true},    // far away and behind walls
        {0.0f, {0.0f, 1.0f, 100.0f}, true, false},    // straight behind
        {0.0f, {-20.0f, -7.0f, -0.5f}, false, false}, // heights do not matter
        {0.0f, {0.0f, 30.0f, -3.0f}, false, true},
        {-std::numbers::pi_v<float> / 2.0f, {5.0f, 1.0f, 0.5f}, false, true}, // turned to +X
        {-std::numbers::pi_v<float> / 2.0f, {0.0f, 1.0f, -5.0f}, false, false},
    };
    for (const auto& c : cases) {
        const engine::Entity body = body_at_eye_height_zero();
        transform(body).rotation = yaw(c.heading);
        std::vector<engine::Entity> walls;
        if (c.walls_ahead) {
            for (const float z : {-10.0f, -40.0f, -70.0f}) {
                walls.push_back(spawn_wall({0.0f, 0.0f, z}, {50.0f, 10.0f, 0.2f}));
            }
        }
        const engine::Entity wendril = spawn_wendril_at(c.at);
        settle();
        const engine::Tick tick = changed_tick(wendril);
        step();
        if (c.seen) {
            // Left untouched, not even written back with its own value.
            EXPECT_EQ(changed_tick(wendril), tick) << c.at.x << ", " << c.at.z;
            EXPECT_EQ(transform(wendril).translation, c.at) << c.at.x << ", " << c.at.z;
        } else {
            expect_chase_step(wendril, c.at, transform(body).translation);
        }
        world().despawn(body);
        world().despawn(wendril);
        for (engine::Entity w : walls) {
            world().despawn(w);
        }
    }
}

/// The largest float x at which a Wendril at (x, 1, -0.55) has a horizontal direction from the
/// origin whose dot product with -Z is still at least 0.55; searched with the float arithmetic of
/// the cone so the boundary is hit exactly.
float x_at_cone_edge(float& dot_out) {
    const auto dot_of = [](float x) {
        const float z = -0.55f;
        const float inv = 1.0f / std::sqrt(x * x + z * z);
        const glm::vec3 v = glm::vec3(x, 0.0f, z) * inv;
        return (v.x * 0.0f + v.y * 0.0f) + v.z * -1.0f;
    };
    float x = std::sqrt(1.0f - 0.55f * 0.55f) - 1e-4f;
    for (int i = 0; i < 100000 && dot_of(x) >= 0.55f; ++i) {
        x = std::nextafter(x, 1.0f);
    }
    x = std::nextafter(x, 0.0f);
    dot_out = dot_of(x);
    return x;
}

TEST_F(WendrilPursuit, ADotOfExactlyTheThresholdIsNotSeen) {
    float dot = 0.0f;
    const float x = x_at_cone_edge(dot);
    ASSERT_EQ(dot, 0.55f) << "no float position puts a Wendril exactly on the cone's edge";

    const engine::Entity body = body_at_eye_height_zero();
    const glm::vec3 edge{x, 1.0f, -0.55f};
    const glm::vec3 inside{-x * 0.5f, 1.0f, -0.55f}; // clear of the other's path
    const engine::Entity on_edge = spawn_wendril_at(edge);
    const engine::Entity seen = spawn_wendril_at(inside);
    settle();
    step();
    expect_chase_step(on_edge, edge, transform(body).translation);
    EXPECT_EQ(transform(seen).translation, inside);
}

/// A horizontal offset (x, z) whose squared length, in the float arithmetic of the chase, is
/// exactly the stop distance squared; searched because no single float squares to 0.01f exactly.
glm::vec2 offset_at_stop_distance() {
    for (float z = 0.06f; z < 0.061f; z = std::nextafter(z, 1.0f)) {
        float x = 0.0799f;
        while (x * x + z * z < 0.01f) {
            x = std::nextafter(x, 1.0f);
        }
        if (x * x + z * z == 0.01f) {
            return {x, z};
        }
    }
    return {0.0f, 0.0f};
}

TEST_F(WendrilPursuit, StopsOnlyStrictlyInsideTheStopDistance) {
    const glm::vec2 d = offset_at_stop_distance();
    ASSERT_EQ(d.x * d.x + d.y * d.y, 0.01f) << "no float offset has the stop distance exactly";
    const float x_below = std::nextafter(d.x, 0.0f);
    ASSERT_LT(x_below * x_below + d.y * d.y, 0.01f);

    // A bare body without a collider at the origin, so a Wendril this close walks through it
    // instead of being pushed off it, and a camera at the origin looking -Z. The Wendrils stand
    // behind the camera, outside the cone; the offsets from them to the body are exact.
    world().spawn(PlayerBody{}, engine::Transform::from_xyz(0.0f, 0.0f, 0.0f));
    world().spawn(PlayerCamera{}, engine::Transform{});
    const struct {
        glm::vec3 at;
        bool walks;
    } cases[] =
        {
            {{-d.x, 1.0f, d.y}, true},      {{d.x, -1.0f, d.y}, true},
            {{-x_below, 1.0f, d.y}, false}, {{x_below, 3.0f, d.y}, false},
            {{0.0f, 5.0f, 0.0f}, false}, // no direction from the eye, so not seen, but already home
        };
    for (const auto& c : cases) {
        const engine::Entity wendril = spawn_wendril_at(c.at);
        settle();
        const engine::Tick tick = changed_tick(wendril);
        step();
        if (c.walks) {
            expect_chase_step(wendril, c.at, {0.0f, 0.0f, 0.0f});
        } else {
            EXPECT_EQ(changed_tick(wendril), tick) << c.at.x;
            EXPECT_EQ(transform(wendril).translation, c.at) << c.at.x;
        }
        world().despawn(wendril);
    }
}

TEST_F(WendrilPursuit, TheConeIsTheCamerasNotTheBodys) {
    // A camera apart from the body, at the origin looking -Z, with the body at (0, 0, 10).
    world().spawn(PlayerBody{}, engine::Transform::from_xyz(0.0f, 0.0f, 10.0f));
    world().spawn(PlayerCamera{}, engine::Transform{});
    const glm::vec3 starts[] = {
        {3.0f, 1.0f, 1.0f}, // ahead of the body, behind the camera
        {0.0f, 3.0f, 0.0f}, // straight above the eye: no direction, so not seen, and far from home
    };
    for (const glm::vec3& start : starts) {
        SCOPED_TRACE(::testing::Message() << start.x << ", " << start.y << ", " << start.z);
        const engine::Entity wendril = spawn_wendril_at(start);
        settle();
        step();
        expect_chase_step(wendril, start, {0.0f, 0.0f, 10.0f});
        world().despawn(wendril);
    }
}

TEST_F(WendrilPursuit, NeedsExactlyOneBodyAndOneCamera) {
    const struct {
        int bodies;
        int cameras;
    } cases[] = {{0, 1}, {2, 1}, {1, 0}, {1, 2}, {0, 0}, {2, 2}};
    for (const auto c : cases) {
        std::vector<engine::Entity> spawned;
        for (int i = 0; i < c.bodies; ++i) {
            spawned.push_back(world().spawn(PlayerBody{}, engine::Transform{}));
        }
        for (int i = 0; i < c.cameras; ++i) {
            spawned.push_back(world().spawn(PlayerCamera{}, engine::Transform{}));
        }
        const glm::vec3 behind{0.0f, 1.0f, 5.0f};
        const engine::Entity wendril = spawn_wendril_at(behind);
        spawned.push_back(wendril);
        settle();
        step();
        EXPECT_EQ(transform(wendril).translation, behind) << c.bodies << " " << c.cameras;
        for (engine::Entity e : spawned) {
            world().despawn(e);
        }
    }
}

TEST_F(WendrilPursuit, ChasesAtItsSpeedFromEverySide) {
    const engine::Entity body = body_at_eye_height_zero();
    world().resource<WendrilSpeed>().value = 2.0f;
    const glm::vec3 starts[] = {
        {2.0f, 1.0f, -1.0f}, {-4.0f, 1.0f, 3.0f}, {0.5f, 1.0f, 6.0f}, {-7.0f, 1.0f, -2.0f}};
    std::vector<engine::Entity> wendrils;
    for (const glm::vec3& s : starts) {
        wendrils.push_back(spawn_wendril_at(s));
    }
    settle();
    step();
    for (std::size_t i = 0; i < wendrils.size(); ++i) {
        expect_chase_step(wendrils[i], starts[i], transform(body).translation);
    }

    // Faster Wendrils cover more ground in the same frame.
    world().resource<WendrilSpeed>().value = 4.5f;
    const glm::vec3 from = transform(wendrils[0]).translation;
    step();
    expect_chase_step(wendrils[0], from, transform(body).translation, 4.5f * frame);
}

TEST_F(WendrilPursuit, AimsAtWhereThePlayerWalkedThisFrame) {
    const engine::Entity body = body_at_eye_height_zero();
    const glm::vec3 start{-3.0f, 1.0f, 0.0f};
    const engine::Entity wendril = spawn_wendril_at(start);
    settle();
    hold({engine::KeyCode::D}); // the body steps to x = 0.05 before the Wendril aims
    step();
    ASSERT_NEAR(transform(body).translation.x, 0.05f, 1e-5f);
    expect_chase_step(wendril, start, transform(body).translation);
}

TEST_F(WendrilPursuit, WendrilsBlockEachOtherAndThePlayer) {
    // A file of Wendrils behind the player walks at it; the first comes to rest against the
    // capsule (radii 0.2 + 0.3), the next against the first (0.2 + 0.2), each about a skin width
    // off.
    const engine::Entity body = spawn_rig({0.0f, 1.6f, 0.0f});
    const engine::Entity first = spawn_wendril_at({0.0f, 1.0f, 3.0f});
    const engine::Entity second = spawn_wendril_at({0.0f, 1.0f, 3.6f});
    settle();
    for (int i = 0; i < 180; ++i) {
        step();
    }
    const glm::vec3 p = transform(body).translation;
    const glm::vec3 a = transform(first).translation;
    const glm::vec3 b = transform(second).translation;
    EXPECT_EQ(p, glm::vec3(0.0f, 0.85f, 0.0f)); // the player is never pushed by a Wendril
    EXPECT_GE(horizontal_distance(a, p), 0.5f - 1e-4f);
    EXPECT_LE(horizontal_distance(a, p), 0.5f + 0.025f);
    EXPECT_GE(horizontal_distance(b, a), 0.4f - 1e-4f);
    EXPECT_LE(horizontal_distance(b, a), 0.4f + 0.025f);
    EXPECT_EQ(transform(first).rotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(transform(second).rotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

} // namespace
} // namespace vennaroth::test
