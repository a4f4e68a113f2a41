// The level as the physics layer sees it: a capsule the player's size walks through open
// doorways, is stopped by blockers (not by panes) and leaves the maze only through the exit.

#include "engine/app/app.hpp"
#include "engine/core/random.hpp"
#include "engine/headless_plugins.hpp"
#include "engine/physics/plugin.hpp"
#include "maze/grid.hpp"
#include "maze/maze.hpp"
#include "maze/room.hpp"
#include "player/movement.hpp"
#include "test_frame.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr float eye_body_height = 0.85f;
constexpr float walk_speed = 3.0f;
using vennaroth::test::frame;

// A headless app whose start-up builds what `build` queues; one frame puts it in the collision
// world.
class LevelPhysics {
  public:
    explicit LevelPhysics(std::function<void(engine::Commands&, engine::Assets<engine::Mesh>&,
                                             engine::Assets<engine::StandardMaterial>&)>
                              build) {
        app_.add_plugins(engine::HeadlessPlugins{}, engine::PhysicsPlugins{});
        app_.add_systems(
            engine::Stage::Startup,
            [build](engine::Commands commands, engine::ResMut<engine::Assets<engine::Mesh>> meshes,
                    engine::ResMut<engine::Assets<engine::StandardMaterial>> materials) {
                build(commands, *meshes, *materials);
            });
        app_.update();
    }

    // Where the capsule is after walking from `start` along `direction` for `seconds`.
    glm::vec3 walk(glm::vec3 start, glm::vec3 direction, float seconds) const {
        const auto& physics = app_.world().resource<engine::PhysicsWorld>();
        const engine::Collider capsule =
            engine::Collider::capsule(/*radius=*/0.3f, /*segment_length=*/1.1f);
        glm::vec3 at = start;
        for (float t = 0.0f; t < seconds; t += frame) {
            at = physics
                     .move_and_slide(capsule, at, glm::quat(1, 0, 0, 0), direction * walk_speed,
                                     frame, vennaroth::movement_slide_settings,
                                     engine::QueryFilter{}, engine::accept_every_hit)
                     .position;
        }
        return at;
    }

  private:
    mutable engine::App app_;
};

struct DoorwayCase {
    const char* name;
    bool south_open, west_open;
    glm::vec3 direction;
    bool passes;
};

const DoorwayCase doorway_cases[] = {
    {"open +Z doorway", true, false, {0, 0, 1}, true},
    {"closed +Z doorway", false, true, {0, 0, 1}, false},
    {"open -X doorway", false, true, {-1, 0, 0}, true},
    {"closed -X doorway", true, false, {-1, 0, 0}, false},
};

TEST(LevelCollision, RoomDoorwayLetsThroughWhenOpenAndItsBlockerStopsWhenClosed) {
    for (const DoorwayCase& tc : doorway_cases) {
        SCOPED_TRACE(tc.name);
        const LevelPhysics level([&](auto& commands, auto& meshes, auto& materials) {
            vennaroth::spawn_room(commands, meshes, materials, {0, 0, 0}, tc.south_open,
                                  tc.west_open);
        });
        const glm::vec3 end = level.walk({0, eye_body_height, 0}, tc.direction, 3.0f);
        const float along = glm::dot(end, tc.direction);
        if (tc.passes) {
            EXPECT_GT(along, 8.0f); // straight through the pane
        } else {
            // The blocker's face is 4.45 from the room centre; the capsule keeps its radius (0.3)
            // and the skin (0.01) from it. The pane's face, at 4.475, would stop it at 4.165.
            EXPECT_NEAR(along, 4.14f, 0.005f);
        }
        EXPECT_NEAR(glm::length(end - tc.direction * along - glm::vec3(0, end.y, 0)), 0.0f, 1e-3f)
            << "no sideways drift";
        EXPECT_NEAR(end.y, 0.9f, 0.02f); // pushed out of the floor, standing on it
    }
}

struct ExitCase {
    const char* name;
    vennaroth::ExitSide side;
    std::uint64_t index;
};

const ExitCase exit_cases[] = {
    {"south exit at 0", vennaroth::ExitSide::South, 0},
    {"north exit at 1", vennaroth::ExitSide::North, 1},
    {"east exit at 2", vennaroth::ExitSide::East, 2},
    {"west exit at 1", vennaroth::ExitSide::West, 1},
};

TEST(LevelCollision, OnlyTheExitDoorwayLeadsOutOfTheMaze) {
    for (const ExitCase& tc : exit_cases) {
        SCOPED_TRACE(tc.name);
        // Size 3, every inner passage open, density 0 so that no Wendril stands in the way.
        std::vector<std::uint64_t> script{static_cast<std::uint64_t>(tc.side), tc.index};
        script.insert(script.end(), 12, 1);
        const LevelPhysics level([&](auto& commands, auto& meshes, auto& materials) {
            engine::ScriptedRandom random(script);
            engine::ScopedRandom guard(random);
            vennaroth::spawn_grid(commands, meshes, materials, 0.0f, {3, 9.0f});
        });

        struct Side {
            vennaroth::ExitSide side;
            glm::vec3 outward;
        };
        const Side sides[] = {{vennaroth::ExitSide::South, {0, 0, 1}},
                              {vennaroth::ExitSide::North, {0, 0, -1}},
                              {vennaroth::ExitSide::East, {1, 0, 0}},
                              {vennaroth::ExitSide::West, {-1, 0, 0}}};
        int exits = 0;
        for (const Side& s : sides) {
            for (std::uint64_t i = 0; i < 3; ++i) {
                SCOPED_TRACE(testing::Message()
                             << "side " << static_cast<int>(s.side) << " doorway " << i);
                // From the centre of the room along this side, straight out through its doorway.
                const float along = static_cast<float>(i) * 9.0f - 9.0f;
                const glm::vec3 across =
                    s.outward.x != 0.0f ? glm::vec3(0, 0, along) : glm::vec3(along, 0, 0);
                const glm::vec3 start =
                    s.outward * 9.0f + across + glm::vec3(0, eye_body_height, 0);
                const glm::vec3 end = level.walk(start, s.outward, 3.0f);
                const bool out = glm::dot(end, s.outward) > 13.5f + 1.0f;
                const bool exit = s.side == tc.side && i == tc.index;
                EXPECT_EQ(out, exit);
                exits += out ? 1 : 0;
            }
        }
        EXPECT_EQ(exits, 1);
    }
}

} // namespace
