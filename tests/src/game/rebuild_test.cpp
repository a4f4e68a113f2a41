// The rebuild between levels: the new maze's size and density, nothing of the old level left
// behind (entities or assets), the rig back at its spawn pose, and the lights and rig untouched.

#include "engine/physics/physics_world.hpp"
#include "game_app.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace vennaroth {
namespace {

using engine::KeyCode;
using test::count;
using test::entities_with;
using test::floor_tiles;
using test::GameApp;

/// A script for one level build of a 5 x 5 maze whose every Wendril roll draws u = 0.5: the
/// layout's draws first (exit side, exit index, the 40 passage booleans), then the 24 rolls.
std::vector<std::uint64_t> five_by_five_rolling_one_half() {
    // The order and number of values must match the build's draws, as one more or less would shift
    // the rolls. A 5 x 5 grid has 2 * 5 * 4 = 40 borders between neighbouring rooms, and 25 rooms
    // less the centre one leave 24 rolls. 0x80000000 is half of 2^32, hence u = 0.5.
    std::vector<std::uint64_t> values{0, 0};
    values.insert(values.end(), 40, 1);
    values.insert(values.end(), 24, 0x80000000u);
    return values;
}

// First drives the game far from the reset values, size 3 to 5 to 7 and density 0.25 + 15 * 0.05 =
// 1.0, so that settings left over from the lost game would show in the rebuilt level.
TEST(Rebuild, AfterADefeatTheMazeIsFiveByFiveAtTheStartDensity) {
    GameApp game;
    game.step();
    game.win();
    game.upgrade(KeyCode::P); // 5
    game.win();
    game.upgrade(KeyCode::P); // 7
    for (int i = 0; i < 15; ++i) {
        game.win();
        game.upgrade(KeyCode::O); // up to the cap, 1.0
    }
    ASSERT_EQ(floor_tiles(game.world()), 49u);
    ASSERT_EQ(game.world().resource<WendrilDensity>().value, 1.0f);
    ASSERT_EQ(count<Wendril>(game.world()), 48u);
    game.lose();

    // Rolls of u = 0.5 put a Wendril in every room at the lost game's density 1.0 and in none at
    // the reset density 0.25.
    engine::ScriptedRandom script(five_by_five_rolling_one_half());
    {
        // The script supplies the draws while the guard lives, so the block holds the restart and
        // nothing else. The script itself is declared outside, since its record of draws is read
        // afterwards.
        engine::ScopedRandom guard(script);
        game.restart();
    }
    EXPECT_EQ(floor_tiles(game.world()), 25u);
    EXPECT_EQ(count<Wendril>(game.world()), 0u);
    // Zero Wendrils would also result if no roll had been made. Counting the 32-bit draws shows
    // that 24 rooms were rolled for and each came out empty.
    std::size_t rolls = 0;
    for (const engine::RandomDraw& d : script.draws()) {
        rolls += d.kind == engine::RandomDraw::Kind::U32 ? 1 : 0;
    }
    EXPECT_EQ(rolls, 24u);
}

TEST(Rebuild, MazeUpgradeGrowsTheMazeByTwoAndDensityUpgradeKeepsItsSize) {
    GameApp game;
    game.step();
    // The tile count is the size squared: 3, 5 and 7 rooms a side give 9, 25 and 49.
    EXPECT_EQ(floor_tiles(game.world()), 9u);
    game.win();
    game.upgrade(KeyCode::P);
    EXPECT_EQ(floor_tiles(game.world()), 25u);
    game.win();
    game.upgrade(KeyCode::P);
    EXPECT_EQ(floor_tiles(game.world()), 49u);
    game.win();
    game.upgrade(KeyCode::O);
    EXPECT_EQ(floor_tiles(game.world()), 49u);
}

TEST(Rebuild, NothingOfTheOldLevelRemainsAndItsAssetsAreFreed) {
    GameApp game;
    game.step();
    const std::vector<engine::Entity> old_level = entities_with<MazeElement>(game.world());
    ASSERT_FALSE(old_level.empty());
    game.win();
    game.upgrade(KeyCode::I);
    for (const engine::Entity e : old_level) {
        EXPECT_FALSE(game.world().alive(e));
    }
    game.step();
    // Only the new level's entities hold meshes and materials; the old level's assets are gone.
    EXPECT_EQ(game.world().resource<engine::Assets<engine::Mesh>>().size(),
              count<engine::Mesh3d>(game.world()));
    // The physics world keeps its own set of colliders; one left from the old level would make it
    // larger than the number of Collider components.
    EXPECT_EQ(game.world().resource<engine::PhysicsWorld>().size(),
              count<engine::Collider>(game.world()));
}

// A rebuild moves the existing rig back instead of spawning a new one, so what the reset does not
// write must survive it: both scales, the camera's offset and its parent.
TEST(Rebuild, PlayerIsBackAtTheCentreFacingForwardWithItsOffsetAndScalesKept) {
    for (const bool after_defeat : {false, true}) {
        SCOPED_TRACE(after_defeat ? "after a defeat" : "after a win");
        GameApp game;
        game.step();
        // Walk a little, turn, and tilt the camera the way no system does.
        game.press(KeyCode::W);
        game.steps(10);
        game.release(KeyCode::W);
        game.world().resource<engine::Events<engine::MouseMotion>>().send({{300.0f, 40.0f}});
        game.step();
        engine::Transform& body = game.body_transform();
        engine::Transform& camera = *game.world().get<engine::Transform>(game.camera());
        // Scales other than 1 show whether the reset replaces the whole transform or just the
        // pose.
        body.scale = glm::vec3(1.5f);
        camera.rotation = glm::angleAxis(0.3f, glm::vec3(1.0f, 0.0f, 0.0f));
        camera.scale = glm::vec3(0.5f);
        // Pitch is stored apart from the camera's rotation, so both are set here and both must be
        // back at their start values after the rebuild.
        game.world().get<PlayerCamera>(game.camera())->pitch = 0.3f;
        // Makes sure the mouse motion really turned the body, or the rotation check after the
        // rebuild would prove nothing.
        ASSERT_NE(body.rotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));

        if (after_defeat) {
            game.lose();
            game.restart();
        } else {
            game.win();
            game.upgrade(KeyCode::P);
        }
        const engine::Transform& b = game.body_transform();
        const engine::Transform& c = *game.world().get<engine::Transform>(game.camera());
        EXPECT_EQ(b.translation, glm::vec3(0.0f, 0.85f, 0.0f));
        EXPECT_EQ(b.rotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        EXPECT_EQ(b.scale, glm::vec3(1.5f));
        EXPECT_EQ(c.translation, glm::vec3(0.0f, 0.75f, 0.0f));
        EXPECT_EQ(c.rotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        EXPECT_EQ(c.scale, glm::vec3(0.5f));
        EXPECT_EQ(game.world().get<PlayerCamera>(game.camera())->pitch, 0.0f);
        EXPECT_EQ(game.world().get<engine::ChildOf>(game.camera())->parent, game.body());
    }
}

// Body and camera are judged apart: two bodies stay where they are while the single camera is
// still levelled, and one body returns to the spawn point whether there is no camera or two.
TEST(ResetPlayerPosition, BodyAndCameraAreEachResetOnlyWhenThereIsExactlyOne) {
    const glm::quat turned = glm::angleAxis(1.0f, glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::quat identity(1.0f, 0.0f, 0.0f, 0.0f);
    struct Case {
        int bodies, cameras;
    } const cases[] = {{2, 1}, {1, 0}, {1, 2}, {0, 1}};
    for (const Case& c : cases) {
        engine::World world;
        std::vector<engine::Entity> bodies, cameras;
        for (int i = 0; i < c.bodies; ++i) {
            bodies.push_back(world.spawn(
                PlayerBody{}, engine::Transform::from_xyz(5.0f, 2.0f, 5.0f).with_rotation(turned)));
        }
        for (int i = 0; i < c.cameras; ++i) {
            cameras.push_back(
                world.spawn(PlayerCamera{0.4f},
                            engine::Transform::from_xyz(0.0f, 0.75f, 0.0f).with_rotation(turned)));
        }
        engine::make_system(reset_player_position).run(world);
        for (const engine::Entity e : bodies) {
            const engine::Transform& t = *world.get<engine::Transform>(e);
            EXPECT_EQ(t.translation,
                      c.bodies == 1 ? glm::vec3(0.0f, 0.85f, 0.0f) : glm::vec3(5.0f, 2.0f, 5.0f));
            EXPECT_EQ(t.rotation, c.bodies == 1 ? identity : turned);
        }
        for (const engine::Entity e : cameras) {
            EXPECT_EQ(world.get<engine::Transform>(e)->rotation,
                      c.cameras == 1 ? identity : turned);
            EXPECT_EQ(world.get<PlayerCamera>(e)->pitch, c.cameras == 1 ? 0.0f : 0.4f);
        }
    }
}

// Runs the build on a bare world that holds just the two asset stores, the maze settings and the
// density, with a seeded random source. The first call has no level to remove; the second must
// replace one.
TEST(RegenerateMaze, BuildsAWholeLevelWithTheCurrentSettingsAlsoFromNothing) {
    engine::World world;
    world.insert_resource(engine::Assets<engine::Mesh>{});
    world.insert_resource(engine::Assets<engine::StandardMaterial>{});
    world.insert_resource(MazeConfig{.size = 5, .room_size = 9.0f});
    world.insert_resource(WendrilDensity{1.0f});
    engine::SeededRandom random(3);
    engine::ScopedRandom guard(random);
    engine::make_system(regenerate_maze).run(world);
    EXPECT_EQ(floor_tiles(world), 25u);
    EXPECT_EQ(count<Wendril>(world), 24u); // every room but the centre room

    // Densities 1 and 0 make the Wendril counts independent of the seed. The floor must again be
    // 25 tiles, not 50, as the new level takes the place of the old.
    world.resource<WendrilDensity>().value = 0.0f;
    const std::vector<engine::Entity> old_level = entities_with<MazeElement>(world);
    engine::make_system(regenerate_maze).run(world);
    EXPECT_EQ(floor_tiles(world), 25u);
    EXPECT_EQ(count<Wendril>(world), 0u);
    for (const engine::Entity e : old_level) {
        EXPECT_FALSE(world.alive(e));
    }
}

TEST(Rebuild, OneRigAndTwoLightsAfterAnyNumberOfRebuilds) {
    GameApp game;
    game.step();
    // Levels 2 and 5 end in a defeat; 0, 1, 3 and 4 are won with upgrades I, O, O and I. None of
    // these enlarges the maze, so its size changes once, to 5 on the first defeat.
    for (int level = 0; level < 6; ++level) {
        if (level % 3 == 2) {
            game.lose();
            game.restart();
        } else {
            game.win();
            game.upgrade(level % 2 == 0 ? KeyCode::I : KeyCode::O);
        }
        EXPECT_EQ(count<PlayerBody>(game.world()), 1u);
        EXPECT_EQ(count<PlayerCamera>(game.world()), 1u);
        EXPECT_EQ(count<engine::Camera3d>(game.world()), 1u);
        EXPECT_EQ(count<engine::DirectionalLight>(game.world()), 2u);
        EXPECT_EQ(count<GameUi>(game.world()), 0u);
    }
}

} // namespace
} // namespace vennaroth
