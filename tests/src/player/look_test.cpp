#include "src/player/play_fixture.hpp"

#include <cmath>
#include <numbers>

namespace vennaroth::test {
namespace {

class MouseLook : public PlayFixture {
  protected:
    MouseLook() {
        body = spawn_rig({0.0f, 1.6f, 0.0f});
        settle();
    }
    engine::Entity body;
};

TEST_F(MouseLook, MotionThatSumsToNothingWritesNoTransform) {
    // Start from a turned heading so that an identity "turn" could not hide a write.
    move_mouse(100.0f, 0.0f);
    step();
    const struct {
        const char* name;
        std::vector<glm::vec2> motion;
    } cases[] = {
        {"no motion", {}},
        {"right and back", {{5.0f, 0.0f}, {-5.0f, 0.0f}}},
        {"a loop", {{5.0f, 2.0f}, {0.0f, -4.0f}, {-5.0f, 2.0f}}},
    };
    for (const auto& c : cases) {
        const engine::Transform before = transform(body);
        const engine::Tick tick = changed_tick(body);
        for (glm::vec2 m : c.motion) {
            move_mouse(m.x, m.y);
        }
        step();
        EXPECT_EQ(changed_tick(body), tick) << c.name;
        EXPECT_EQ(transform(body).rotation, before.rotation) << c.name;
    }
}

TEST_F(MouseLook, VerticalMotionNeverTilts) {
    move_mouse(300.0f, 0.0f);
    step();
    const engine::Transform before = transform(body);
    move_mouse(0.0f, 250.0f);
    move_mouse(0.0f, 40.0f);
    step();
    const engine::Transform& after = transform(body);
    // The turn is the identity (s = 0, c = 1): every component comes back bit for bit.
    EXPECT_EQ(after.rotation.x, before.rotation.x);
    EXPECT_EQ(after.rotation.y, before.rotation.y);
    EXPECT_EQ(after.rotation.z, before.rotation.z);
    EXPECT_EQ(after.rotation.w, before.rotation.w);
    EXPECT_EQ(after.translation, before.translation);
}

TEST_F(MouseLook, QuarterTurnRightThenWalksAlongPlusX) {
    // 785.4 units at 0.002 rad each are pi/2: a quarter turn, however the motion is spread.
    const struct {
        int frames;
        int messages_per_frame;
    } spreads[] = {{1, 1}, {1, 8}, {60, 1}, {20, 3}};
    for (const auto s : spreads) {
        transform(body) = engine::Transform::from_xyz(0.0f, 0.85f, 0.0f);
        const float per_message = 785.4f / static_cast<float>(s.frames * s.messages_per_frame);
        for (int f = 0; f < s.frames; ++f) {
            for (int m = 0; m < s.messages_per_frame; ++m) {
                move_mouse(per_message, 0.0f);
            }
            step();
        }
        const glm::quat q = transform(body).rotation;
        const glm::quat expected = yaw(-std::numbers::pi_v<float> / 2.0f);
        EXPECT_TRUE(rotation_near(q, expected, 1e-5f)) << s.frames;
        EXPECT_EQ(q.x, 0.0f);
        EXPECT_EQ(q.z, 0.0f);

        const glm::vec3 start = transform(body).translation;
        hold({engine::KeyCode::W});
        step();
        release_all();
        const glm::vec3 walked = transform(body).translation - start;
        EXPECT_NEAR(walked.x, 0.05f, 1e-5f) << s.frames;
        EXPECT_NEAR(walked.y, 0.0f, 1e-6f) << s.frames;
        EXPECT_NEAR(walked.z, 0.0f, 1e-5f) << s.frames;
    }
}

TEST_F(MouseLook, TurnGoesOnTheLeftOfTheRotationAsItStandsAndIsNotRenormalised) {
    // Start rotations that a pure yaw could never give: tilted, so a turn multiplied on the right
    // would differ, and off unit length, so any renormalisation would show.
    const struct {
        const char* name;
        glm::quat start; // (w, x, y, z)
        std::vector<float> motion;
    } cases[] = {
        {"tilted", glm::normalize(glm::quat(0.9f, 0.3f, -0.2f, 0.25f)), {120.5f, -0.25f}},
        {"longer than a unit", glm::quat(1.1f, 0.05f, 0.4f, -0.3f), {-37.0f, 3.125f, 8.0f}},
        {"shorter than a unit", glm::quat(0.5f, -0.1f, 0.2f, 0.05f), {785.4f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        transform(body).rotation = c.start;
        float sum = 0.0f;
        for (float dx : c.motion) {
            move_mouse(dx, 0.0f);
            sum += dx;
        }
        step();
        // A turn about world +Y by -(sum x sensitivity), as a half-angle quaternion.
        const float h = sum * 0.002f * -0.5f;
        const glm::quat expected = glm::quat(std::cos(h), 0.0f, std::sin(h), 0.0f) * c.start;
        const glm::quat q = transform(body).rotation;
        EXPECT_EQ(q.x, expected.x);
        EXPECT_EQ(q.y, expected.y);
        EXPECT_EQ(q.z, expected.z);
        EXPECT_EQ(q.w, expected.w);
    }
}

TEST_F(MouseLook, MotionOfAnyMagnitudeLeavesAUnitHeading) {
    // Far beyond any mouse, still a float: some turn, and the rotation stays a unit quaternion.
    move_mouse(1e30f, 0.0f);
    step();
    const glm::quat turned = transform(body).rotation;
    EXPECT_NEAR(glm::dot(turned, turned), 1.0f, 1e-5f);
    // Beyond a float's range when summed: no turn at all, and nothing written.
    const std::uint32_t tick = changed_tick(body);
    move_mouse(3e38f, 0.0f);
    move_mouse(3e38f, 0.0f);
    step();
    EXPECT_EQ(changed_tick(body), tick);
    EXPECT_EQ(transform(body).rotation, turned);
}

TEST_F(MouseLook, LeftMotionTurnsLeft) {
    move_mouse(-785.4f, 0.0f);
    step();
    const glm::vec3 forward = transform(body).forward();
    EXPECT_NEAR(forward.x, -1.0f, 1e-5f);
    EXPECT_NEAR(forward.z, 0.0f, 1e-5f);
}

TEST_F(MouseLook, EveryBodyTurnsByTheSameAngle) {
    const engine::Entity other = spawn_rig({5.0f, 1.6f, 5.0f});
    transform(other).rotation = yaw(1.0f);
    settle();
    move_mouse(250.0f, 0.0f);
    step();
    const glm::quat turn = yaw(-250.0f * 0.002f);
    const glm::quat a = transform(body).rotation;
    const glm::quat b = transform(other).rotation;
    EXPECT_TRUE(rotation_near(a, turn, 1e-6f));
    EXPECT_TRUE(rotation_near(b, turn * yaw(1.0f), 1e-6f));
}

} // namespace
} // namespace vennaroth::test
