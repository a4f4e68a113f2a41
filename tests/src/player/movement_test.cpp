#include "src/player/play_fixture.hpp"

#include <cmath>
#include <numbers>

namespace vennaroth::test {
namespace {

using engine::KeyCode;

class PlayerMovement : public PlayFixture {
  protected:
    PlayerMovement() { body = spawn_rig({0.0f, 1.6f, 0.0f}); }
    engine::Entity body;
};

TEST_F(PlayerMovement, KeysGiveTheWalkOfOneFrame) {
    // 3.0 units/s for 1/60 s is 0.05 along the body's heading (the start heading faces -Z). The
    // body stands in the floor as spawned, so a query that should not happen would show as a lift.
    spawn_floor();
    settle();
    const float d = 0.05f * std::numbers::sqrt2_v<float> / 2.0f;
    const struct {
        std::initializer_list<KeyCode> keys;
        glm::vec2 walk; // x, z; zero: no query and no write at all
    } cases[] = {
        {{}, {0.0f, 0.0f}},
        {{KeyCode::W}, {0.0f, -0.05f}},
        {{KeyCode::ArrowUp}, {0.0f, -0.05f}},
        {{KeyCode::W, KeyCode::ArrowUp}, {0.0f, -0.05f}},
        {{KeyCode::W, KeyCode::ArrowUp, KeyCode::S}, {0.0f, 0.0f}},
        {{KeyCode::W, KeyCode::ArrowUp, KeyCode::A}, {-d, -d}},
        {{KeyCode::D, KeyCode::ArrowRight, KeyCode::S}, {d, d}},
        {{KeyCode::S}, {0.0f, 0.05f}},
        {{KeyCode::ArrowDown, KeyCode::S}, {0.0f, 0.05f}},
        {{KeyCode::A}, {-0.05f, 0.0f}},
        {{KeyCode::ArrowLeft}, {-0.05f, 0.0f}},
        {{KeyCode::D}, {0.05f, 0.0f}},
        {{KeyCode::ArrowRight}, {0.05f, 0.0f}},
        {{KeyCode::W, KeyCode::S}, {0.0f, 0.0f}},
        {{KeyCode::ArrowUp, KeyCode::S, KeyCode::A, KeyCode::D}, {0.0f, 0.0f}},
        {{KeyCode::W, KeyCode::S, KeyCode::A}, {-0.05f, 0.0f}},
        {{KeyCode::W, KeyCode::D}, {d, -d}},
        {{KeyCode::ArrowDown, KeyCode::ArrowLeft}, {-d, d}},
        {{KeyCode::E, KeyCode::Space}, {0.0f, 0.0f}},
    };
    int row = 0;
    for (const auto& c : cases) {
        transform(body) = engine::Transform::from_xyz(0.0f, 0.85f, 0.0f);
        release_all();
        hold(c.keys);
        const engine::Tick tick = changed_tick(body);
        step();
        const glm::vec3 p = transform(body).translation;
        if (c.walk == glm::vec2(0.0f)) {
            EXPECT_EQ(changed_tick(body), tick) << "row " << row;
            EXPECT_EQ(p, glm::vec3(0.0f, 0.85f, 0.0f)) << "row " << row;
        } else {
            EXPECT_NEAR(p.x, c.walk.x, 1e-5f) << "row " << row;
            EXPECT_NEAR(p.z, c.walk.y, 1e-5f) << "row " << row;
            EXPECT_NEAR(horizontal_distance(p, {0.0f, 0.0f, 0.0f}), 0.05f, 1e-5f) << "row " << row;
        }
        ++row;
    }
}

TEST_F(PlayerMovement, WalksAlongItsOwnHeading) {
    settle();
    transform(body).rotation = yaw(std::numbers::pi_v<float>); // facing +Z
    hold({KeyCode::W, KeyCode::A});
    step();
    // Forward is now +Z and left is +X.
    const float d = 0.05f * std::numbers::sqrt2_v<float> / 2.0f;
    EXPECT_NEAR(transform(body).translation.x, d, 1e-5f);
    EXPECT_NEAR(transform(body).translation.z, d, 1e-5f);
    EXPECT_NEAR(transform(body).translation.y, 0.85f, 1e-6f);
    EXPECT_EQ(transform(body).rotation, yaw(std::numbers::pi_v<float>));
}

TEST_F(PlayerMovement, FirstWalkLiftsTheCapsuleOutOfTheFloor) {
    // The floor's top is at 0.05 and the spawned capsule's bottom at 0.0; even a frame that takes
    // no time pushes it out, while the horizontal position stays.
    for (const float dt : {frame, 0.0f}) {
        const engine::Entity floor = spawn_floor();
        transform(body) = engine::Transform::from_xyz(0.0f, 0.85f, 0.0f);
        settle();
        hold({KeyCode::W});
        step(dt);
        release_all();
        const glm::vec3 p = transform(body).translation;
        EXPECT_GE(p.y, 0.9f - 0.0002f) << dt;
        EXPECT_LE(p.y, 0.9f + 0.011f) << dt;
        EXPECT_NEAR(p.z, dt == 0.0f ? 0.0f : -0.05f, 1e-4f) << dt;
        EXPECT_NEAR(p.x, 0.0f, 1e-6f) << dt;
        world().despawn(floor);
    }
}

TEST_F(PlayerMovement, StopsAtAWallOrSlidesAlongIt) {
    // A wall whose face is at x = 1.0: the capsule (radius 0.3) comes to rest the skin width
    // (0.01) short of it, at x = 0.69. Walked into at a slant, it keeps the part along the wall.
    spawn_wall({1.1f, 1.0f, 0.0f}, {0.2f, 4.0f, 20.0f});
    settle();
    const struct {
        std::initializer_list<KeyCode> keys;
        bool slides;
    } cases[] = {{{KeyCode::D}, false}, {{KeyCode::W, KeyCode::D}, true}};
    for (const auto& c : cases) {
        transform(body) = engine::Transform::from_xyz(0.0f, 0.85f, 0.0f);
        release_all();
        hold(c.keys);
        for (int i = 0; i < 60; ++i) {
            step();
        }
        const glm::vec3 p = transform(body).translation;
        EXPECT_NEAR(p.x, 0.69f, 0.003f);
        EXPECT_NEAR(p.y, 0.85f, 1e-5f);
        if (c.slides) {
            // Part of the first second was spent reaching the wall at 0.707 of full speed.
            EXPECT_LT(p.z, -1.5f);
            EXPECT_GT(p.z, -3.0f);
        } else {
            EXPECT_NEAR(p.z, 0.0f, 1e-5f);
        }
    }
}

TEST_F(PlayerMovement, TwoBodiesBlockEachOther) {
    // Two bodies face each other 2 apart and walk; each query excludes only its own body, so they
    // meet at the sum of their radii plus the skin.
    const engine::Entity other = spawn_rig({2.0f, 1.6f, 0.0f});
    transform(body).rotation = yaw(-std::numbers::pi_v<float> / 2.0f); // facing +X
    transform(other).rotation = yaw(std::numbers::pi_v<float> / 2.0f); // facing -X
    settle();
    hold({KeyCode::W});
    for (int i = 0; i < 60; ++i) {
        step();
    }
    const glm::vec3 a = transform(body).translation;
    const glm::vec3 b = transform(other).translation;
    EXPECT_GE(b.x - a.x, 0.6f - 1e-4f);
    EXPECT_LE(b.x - a.x, 0.6f + 0.025f);
    EXPECT_NEAR(a.z, 0.0f, 1e-4f);
    EXPECT_NEAR(b.z, 0.0f, 1e-4f);
}

} // namespace
} // namespace vennaroth::test
