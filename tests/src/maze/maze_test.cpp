/*
 * Checks the entities, meshes and materials that spawn_grid queues for a whole level. A scripted
 * random source fixes exit, passages and Wendril rolls, so the first test can walk the applied
 * pieces in queue order with a cursor and compare them with a table of cases. The second test
 * builds two levels into one world and compares the ids in use with the asset stores. The last
 * runs despawn and respawn as a system in a headless app and compares the totals after several
 * frames.
 */
#include "engine/app/app.hpp"
#include "engine/core/random.hpp"
#include "engine/headless_plugins.hpp"
#include "maze/grid.hpp"
#include "maze/maze.hpp"
#include "src/maze/level_view.hpp"

#include <gtest/gtest.h>
#include <set>
#include <vector>

using vennaroth::test::LevelWorld;
using vennaroth::test::Piece;

namespace {

using Draw = engine::RandomDraw;

constexpr auto south = static_cast<std::uint64_t>(vennaroth::ExitSide::South);
constexpr auto east = static_cast<std::uint64_t>(vennaroth::ExitSide::East);
constexpr std::uint64_t wins = 0x7FFFFFFF;  // u just below 0.5
constexpr std::uint64_t loses = 0x80000000; // u exactly 0.5: not below a density of 0.5

struct LevelCase {
    const char* name;
    std::uint64_t size;
    std::vector<std::uint64_t> script; // exit side, exit index, booleans, then the rolls
    float density;
    std::vector<float> centers;  // the rooms' x and z
    std::vector<bool> wendrils;  // per room in row-major order, the centre room false
    std::vector<int> room_sizes; // entities per room
    // Outer walls on the +X and -Z sides only, since the rooms hold their own -X and +Z walls. The
    // table gives five pieces per doorway: 6 * 5 = 30 at size 3, and 10 * 5 - 1 = 49 at size 5,
    // where the east exit has no blocker.
    std::size_t border_entities;
    // Each total is summed as rooms + Wendrils + outer walls + ground. Blockers count as entities
    // but add no mesh: at size 3 the rooms hold 95 entities but 90 meshes, the difference being
    // their five blockers.
    std::size_t entities, meshes, materials;
};

// The values must follow the order of the draws. `booleans` has to be 2 * n * (n - 1), 12 for size
// 3 and 40 for size 5, or the rolls would shift against the rooms.
std::vector<std::uint64_t> script(std::uint64_t side, std::uint64_t index, std::size_t booleans,
                                  std::vector<std::uint64_t> rolls) {
    std::vector<std::uint64_t> v{side, index};
    v.insert(v.end(), booleans, 1); // every inner passage open
    v.insert(v.end(), rolls.begin(), rolls.end());
    return v;
}

// For n = 5 the centre is index 2 * 5 + 2 = 12.
std::vector<bool> all_but_center(std::size_t n) {
    std::vector<bool> rooms(n * n, true);
    rooms[(n / 2) * n + n / 2] = false;
    return rooms;
}

// The centre room takes no roll, so in the first case the fifth roll belongs to room 5, not room
// 4.
const LevelCase level_cases[] = {
    // Open but for the outer sides: the -X walls of column 0 and the +Z walls of the last row
    // (but the exit's) keep their blockers.
    {"size 3, south exit at 2",
     3,
     script(south, 2, 12, {wins, loses, wins, loses, wins, wins, loses, loses}),
     0.5f,
     {-9, 0, 9},
     {true, false, true, false, false, true, true, false, false},
     {11, 10, 10, 11, 10, 10, 12, 11, 10},
     30,
     95 + 4 + 30 + 1,
     90 + 4 + 24 + 1,
     36 + 4 + 7 + 1},
    // No roll values left: every roll draws 0, which any positive density beats.
    {"size 5, east exit at 2",
     5,
     script(east, 2, 40, {}),
     0.25f,
     {-18, -9, 0, 9, 18},
     all_but_center(5),
     {11, 10, 10, 10, 10, 11, 10, 10, 10, 10, 11, 10, 10,
      10, 10, 11, 10, 10, 10, 10, 12, 11, 11, 11, 11},
     49,
     260 + 24 + 49 + 1,
     250 + 24 + 40 + 1,
     100 + 24 + 11 + 1},
};

TEST(SpawnGrid, QueuesEachRoomThenItsWendrilThenTheOuterWallsThenTheGround) {
    for (const LevelCase& tc : level_cases) {
        SCOPED_TRACE(tc.name);
        engine::ScriptedRandom random(tc.script);
        engine::ScopedRandom guard(random);
        LevelWorld level;
        auto commands = level.commands();
        vennaroth::spawn_grid(commands, level.meshes, level.materials, tc.density, {tc.size, 9.0f});
        level.apply();
        const std::vector<Piece> got = vennaroth::test::pieces(level);

        const std::size_t n = tc.size;
        // The loops below index both lists by room, so a wrong length in the table must stop the
        // test here.
        ASSERT_EQ(tc.wendrils.size(), n * n);
        ASSERT_EQ(tc.room_sizes.size(), n * n);
        std::vector<Draw> draws{{Draw::Kind::Range, 0, 4}, {Draw::Kind::Range, 0, n}};
        draws.insert(draws.end(), 2 * n * (n - 1), Draw{Draw::Kind::Boolean});
        draws.insert(draws.end(), n * n - 1, Draw{Draw::Kind::U32}); // the centre room rolls none
        EXPECT_EQ(random.draws(), draws);

        // Index of the next unread piece. Each section moves it past its own pieces, so one extra
        // or absent piece shifts all later checks.
        std::size_t at = 0;
        for (std::size_t room = 0; room < n * n; ++room) {
            SCOPED_TRACE(testing::Message() << "room " << room);
            // Columns run along x and rows along z: room 5 of size 3 is column 2, row 1, centred
            // at (9, 0, 0).
            const glm::vec3 center{tc.centers[room % n], 0.0f, tc.centers[room / n]};
            ASSERT_LT(at, got.size());
            EXPECT_EQ(got[at].at, center);
            EXPECT_EQ(got[at].collider_size, glm::vec3(9, 0.1f, 9)); // the floor tile leads
            for (std::size_t k = 1; k < static_cast<std::size_t>(tc.room_sizes[room]); ++k) {
                EXPECT_FALSE(got[at + k].wendril);
            }
            at += static_cast<std::size_t>(tc.room_sizes[room]);
            if (tc.wendrils[room]) {
                ASSERT_LT(at, got.size());
                EXPECT_TRUE(got[at].wendril);
                EXPECT_EQ(got[at].at, center + glm::vec3(0, 1, 0));
                ++at;
            }
        }
        // Half a room beyond the last centre: 9 + 4.5 = 13.5 for size 3, 22.5 for size 5.
        const float edge = tc.centers.back() + 4.5f;
        for (std::size_t k = 0; k < tc.border_entities; ++k) {
            ASSERT_LT(at + k, got.size());
            EXPECT_TRUE(got[at + k].at.x == edge || got[at + k].at.z == -edge)
                << "border piece " << k;
        }
        at += tc.border_entities;

        // Exactly one piece may be left, which also makes the access below valid.
        ASSERT_EQ(at + 1, got.size());
        const Piece& ground = got[at];
        EXPECT_TRUE(ground.drawn);
        EXPECT_FALSE(level.world.has<engine::Collider>(ground.entity));
        EXPECT_FALSE(level.world.has<engine::RigidBody>(ground.entity));
        // Level with the underside of the floor tiles, which are 0.1 thick and centred on y = 0.
        EXPECT_EQ(ground.at, glm::vec3(0, -0.05f, 0));
        EXPECT_EQ(ground.mesh_size, glm::vec3(55, 0, 55));
        for (const glm::vec3& normal : ground.mesh->normals) {
            EXPECT_EQ(normal, glm::vec3(0, 1, 0)); // facing up
        }
        vennaroth::test::expect_material(ground.material, engine::Color::srgb(0.75f, 0.75f, 0.75f),
                                         engine::AlphaMode::Opaque);

        EXPECT_EQ(got.size(), tc.entities);
        EXPECT_EQ(level.world.entity_count(), tc.entities); // all of them MazeElement
        EXPECT_EQ(level.meshes.size(), tc.meshes);
        EXPECT_EQ(level.materials.size(), tc.materials);
        for (const Piece& p : got) {
            EXPECT_FALSE(level.world.has<engine::Visibility>(p.entity));
        }
    }
}

TEST(SpawnGrid, ALaterLevelReusesNoMeshOrMaterial) {
    engine::SeededRandom random(7);
    engine::ScopedRandom guard(random);
    LevelWorld level;
    auto commands = level.commands();
    vennaroth::spawn_grid(commands, level.meshes, level.materials, 1.0f, {3, 9.0f});
    vennaroth::spawn_grid(commands, level.meshes, level.materials, 1.0f, {3, 9.0f});
    level.apply();
    // Sets drop repeated ids, so equal sizes below mean that the drawn pieces use every mesh and
    // material in the stores.
    std::set<std::uint64_t> meshes, materials;
    for (const Piece& p : vennaroth::test::pieces(level)) {
        if (p.drawn) {
            meshes.insert(p.mesh_id.bits());
            materials.insert(p.material_id.bits());
        }
    }
    EXPECT_EQ(meshes.size(), level.meshes.size());
    EXPECT_EQ(materials.size(), level.materials.size());
}

// A rebuild as the game does it: every MazeElement despawned through the commands, then a new
// level, in one system.
void rebuild(engine::Commands commands,
             engine::Query<engine::Entity, engine::With<vennaroth::MazeElement>> level,
             engine::ResMut<engine::Assets<engine::Mesh>> meshes,
             engine::ResMut<engine::Assets<engine::StandardMaterial>> materials) {
    // The despawns are queued ahead of the new level, and the query sees only the old one.
    for (engine::Entity e : level) {
        commands.despawn(e);
    }
    vennaroth::spawn_grid(commands, *meshes, *materials, 1.0f, {5, 9.0f});
}

TEST(SpawnGrid, RebuildingLeavesTheCountsOfOneLevel) {
    engine::App app;
    app.add_plugins(engine::HeadlessPlugins{});
    app.add_systems(engine::Stage::Update, rebuild);
    auto& world = app.world();
    // The first frame finds nothing to despawn and gives the counts of a single level.
    app.update();
    const std::size_t entities = world.entity_count();
    const std::size_t meshes = world.resource<engine::Assets<engine::Mesh>>().size();
    const std::size_t materials = world.resource<engine::Assets<engine::StandardMaterial>>().size();
    EXPECT_GT(entities, 250u);
    for (int i = 0; i < 5; ++i) {
        app.update();
    }
    // A density of 1.0 fixes the Wendrils, but the layouts differ: the count of blockers varies.
    const std::size_t wendrils = world.storage<vennaroth::Wendril>().size();
    // Every room but the centre one: 5 * 5 - 1.
    EXPECT_EQ(wendrils, 24u);
    EXPECT_EQ(world.entity_count(), world.storage<vennaroth::MazeElement>().size());
    // Exact equality works here although the entity count varies, because blockers have no mesh or
    // material. A larger count would mean that assets of despawned levels were still held.
    EXPECT_EQ(world.resource<engine::Assets<engine::Mesh>>().size(), meshes);
    EXPECT_EQ(world.resource<engine::Assets<engine::StandardMaterial>>().size(), materials);
}

} // namespace
