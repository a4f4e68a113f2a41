// The pursuit's queries run on the scheduler's workers: however many there are, a long busy run
// ends with every Wendril in the same place, to the bit.

#include "engine/app/app.hpp"
#include "engine/core/random.hpp"
#include "engine/core/time.hpp"
#include "engine/headless_plugins.hpp"
#include "engine/physics/plugin.hpp"
#include "maze/maze.hpp"
#include "player/camera.hpp"
#include "player/look.hpp"
#include "player/movement.hpp"
#include "wendrils/wendrils.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace vennaroth::testing {
namespace {

struct Placed {
    engine::Entity entity;
    std::array<std::uint32_t, 3> bits; // the translation's coordinates as stored
    friend bool operator==(const Placed&, const Placed&) = default;
};

/// A 51 x 51 maze full of Wendrils, played for 600 frames with W held while the view turns, so
/// that the cone sweeps the maze and the Wendrils crowd round the player and press on walls.
std::vector<Placed> play_busy_level(std::size_t workers) {
    engine::App app;
    app.set_workers(workers);
    app.add_plugins(engine::HeadlessPlugins{}, engine::PhysicsPlugins{});
    app.insert_resource(MouseSensitivity{0.002f});
    app.insert_resource(PlayerSpeed{3.0f});
    app.insert_resource(WendrilSpeed{2.0f});
    app.insert_resource(MazeConfig{.size = 51, .room_size = 9.0f});
    app.add_systems(engine::Stage::Startup,
                    [](engine::Commands commands,
                       engine::ResMut<engine::Assets<engine::Mesh>> meshes,
                       engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
                       engine::Res<MazeConfig> config) {
                        spawn_camera(commands, glm::vec3(0.0f, 1.6f, 0.0f));
                        spawn_grid(commands, *meshes, *materials, 1.0f, *config);
                    });
    app.add_systems(engine::Stage::Update,
                    engine::chain(mouse_look, player_movement, wendril_movement));
    {
        engine::SeededRandom seeded(20240601);
        engine::ScopedRandom guard(seeded);
        app.update();
    }
    app.world().resource<engine::Time>().delta_seconds = 1.0f / 60.0f;
    app.world().resource<engine::Keyboard>().press(engine::KeyCode::W);
    for (int frame = 0; frame < 600; ++frame) {
        app.world().resource<engine::Events<engine::MouseMotion>>().send({{3.0f, 0.0f}});
        app.update();
    }
    std::vector<Placed> placed;
    for (auto [entity, transform] :
         engine::Query<engine::Entity, const engine::Transform, engine::With<Wendril>>(app.world(),
                                                                                       {})) {
        const glm::vec3 t = transform.translation;
        placed.push_back({entity,
                          {std::bit_cast<std::uint32_t>(t.x), std::bit_cast<std::uint32_t>(t.y),
                           std::bit_cast<std::uint32_t>(t.z)}});
    }
    return placed;
}

TEST(ParallelPursuit, ABusyRunWithWorkersEndsBitForBitAsOnOneThread) {
    const std::vector<Placed> alone = play_busy_level(0);
    const std::vector<Placed> shared = play_busy_level(8);
    ASSERT_EQ(alone.size(), 2600u);
    ASSERT_EQ(shared.size(), alone.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < alone.size(); ++i) {
        differ += alone[i] == shared[i] ? 0 : 1;
    }
    EXPECT_EQ(differ, 0u) << "Wendrils placed differently with 8 workers";
    // The run is busy: Wendrils left their spawn points (standing 1.0 above the floor's plane,
    // then lifted to 1.05 out of its collider) and went on.
    std::size_t walked = 0;
    for (const Placed& p : alone) {
        walked += std::bit_cast<float>(p.bits[1]) > 1.0f ? 1 : 0;
    }
    EXPECT_GT(walked, alone.size() / 2);
}

} // namespace
} // namespace vennaroth::testing
