// The first frame of a new level collides with that level only: the old level's colliders are
// gone from the collision world before the Playing chain moves anyone, though the rebuild ran
// in the same frame.

#include "game_app.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace vennaroth {
namespace {

using engine::KeyCode;
using test::frame;
using test::GameApp;

// The room east of the centre room in a 3 x 3 maze.
constexpr glm::vec3 east_room{9.0f, 0.0f, 0.0f};

/// One level build of a 3 x 3 maze with every passage open and a Wendril in each of the eight
/// outer rooms: exit side and index, the 12 passage booleans, the 8 rolls of 0.
std::vector<std::uint64_t> three_by_three_full_of_wendrils() {
    std::vector<std::uint64_t> values{0, 0};
    values.insert(values.end(), 12, 1);
    values.insert(values.end(), 8, 0);
    return values;
}

/// A won game in VictoryChoice whose level, about to be replaced, holds `old_level` colliders
/// (already in the collision world); D picks the density upgrade, so the next maze is 3 x 3 too,
/// and the rebuild's frame runs with `held` down.
class FirstFrame : public ::testing::Test {
  protected:
    GameApp game;

    void SetUp() override { game.reach(GameState::VictoryChoice); }

    void enter_next_level(KeyCode held) {
        game.tap(KeyCode::O); // the request; the old level's additions are synced in this frame
        engine::ScriptedRandom script(three_by_three_full_of_wendrils());
        engine::ScopedRandom guard(script);
        if (held != KeyCode::Unknown) {
            game.press(held);
        }
        game.step(); // the rebuild, then the first Playing frame
        game.release(held);
        ASSERT_EQ(game.state(), GameState::Playing);
    }

    void place_old_wall(glm::vec3 centre, glm::vec3 size) {
        engine::make_system([=](engine::Commands commands) {
            commands.spawn(MazeElement{}, engine::RigidBody::Static, engine::Collider::box(size),
                           engine::Transform::from_translation(centre));
        }).run(game.world());
    }

    const engine::Transform* wendril_nearest(glm::vec3 at) {
        const engine::Transform* nearest = nullptr;
        float best = 0.0f;
        for (const engine::Transform& t :
             engine::Query<const engine::Transform, engine::With<Wendril>>(game.world(), {})) {
            const glm::vec3 d = t.translation - at;
            const float distance = d.x * d.x + d.z * d.z;
            if (nearest == nullptr || distance < best) {
                nearest = &t;
                best = distance;
            }
        }
        return nearest;
    }
};

TEST_F(FirstFrame, ANewWendrilOnTheSpotOfAnOldOneTakesItsWholeChaseStep) {
    game.place_wendril(east_room);
    game.place_wendril(glm::vec3(-9.0f, 0.0f, 9.0f)); // another old one, elsewhere
    enter_next_level(KeyCode::Unknown);

    const engine::Transform* wendril = wendril_nearest(east_room);
    ASSERT_NE(wendril, nullptr);
    // Unseen (the view faces -Z), it walks straight at the player by speed x frame, untouched
    // by the old Wendril that stood exactly where it did.
    const float step = game.world().resource<WendrilSpeed>().value * frame;
    EXPECT_NEAR(wendril->translation.x, east_room.x - step, 1e-5f);
    EXPECT_NEAR(wendril->translation.z, 0.0f, 1e-6f) << "pushed sideways by the old level";
}

TEST_F(FirstFrame, TheViewConeIsTheNewLevelsStartView) {
    // The old level was won beyond its east side, facing back west over the maze, where the
    // east room lies in view; the new one starts at the centre facing -Z, where that room is
    // out of view, so a new Wendril there must not stay frozen by the old view.
    engine::make_system([](engine::Query<engine::Transform, engine::With<PlayerBody>> bodies) {
        for (auto body : bodies) {
            body->rotation = glm::angleAxis(glm::half_pi<float>(), glm::vec3(0.0f, 1.0f, 0.0f));
        }
    }).run(game.world());
    game.step(); // the turned camera's world pose is derived
    enter_next_level(KeyCode::Unknown);

    const engine::Transform* wendril = wendril_nearest(east_room);
    ASSERT_NE(wendril, nullptr);
    const float step = game.world().resource<WendrilSpeed>().value * frame;
    EXPECT_NEAR(wendril->translation.x, east_room.x - step, 1e-5f)
        << "frozen by the previous level's view";
}

TEST_F(FirstFrame, ThePlayerCannotTouchAnOldWall) {
    // An old wall 0.01 to the right of where the player is put back (the capsule's radius is
    // 0.3), across the whole height of the body.
    place_old_wall(glm::vec3(0.41f, 0.85f, 0.0f), glm::vec3(0.2f, 4.0f, 2.0f));
    enter_next_level(KeyCode::D);

    const float step = game.world().resource<PlayerSpeed>().value * frame;
    const glm::vec3 at = game.body_transform().translation;
    EXPECT_NEAR(at.x, step, 1e-5f) << "stopped by a wall of the previous level";
    EXPECT_NEAR(at.z, 0.0f, 1e-6f);
}

} // namespace
} // namespace vennaroth
