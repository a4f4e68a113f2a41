/*
 * Checks the Wendril spawn roll, the spawned entity and the population of a whole grid. The roll
 * is fed scripted raw draws, so its cut-off is tested bit by bit, while the grid tests use seeded
 * generators and look only at densities 0 and 1, where the outcome does not hang on the seed. Both
 * kinds of generator are put in place by a scoped guard, which must exist before the code that
 * draws. Spawning goes through a command queue, so a level has to be applied before its pieces are
 * read back.
 */
#include "engine/core/random.hpp"
#include "src/maze/level_view.hpp"
#include "wendrils/wendrils.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <vector>

using vennaroth::test::LevelWorld;
using vennaroth::test::Piece;

namespace {

struct RollCase {
    const char* name;
    // The raw 32-bit value handed to the roll; its top 24 bits, divided by 2^24, give u.
    std::uint32_t drawn;
    float density;
    bool spawns;
};

// 0x40000000 >> 8 is 0x400000, and over 2^24 that is exactly 0.25, which is not below 0.25.
// 0x3FFFFFFF gives 0x3FFFFF, one step of 2^-24 less, so it spawns. The largest u is 1 - 2^-24, so
// a density of 1.0 passes on every draw.
const RollCase roll_cases[] = {
    {"u equal to the density", 0x40000000u, 0.25f, false},
    {"low 8 bits are dropped", 0x400000FFu, 0.25f, false},
    {"u one step below the density", 0x3FFFFFFFu, 0.25f, true},
    {"all bits set against 1.0", 0xFFFFFFFFu, 1.0f, true},
    {"all bits set against the largest u", 0xFFFFFFFFu, 1.0f - 0x1p-24f, false},
    {"zero against the smallest positive density", 0u, std::numeric_limits<float>::denorm_min(),
     true},
    {"zero against 0", 0u, 0.0f, false},
    {"zero against a negative density", 0u, -0.5f, false},
    {"a density above 1", 0xFFFFFFFFu, 1.5f, true},
    {"NaN", 0u, std::numeric_limits<float>::quiet_NaN(), false},
};

TEST(ShouldSpawnWendril, OneRawDrawTopTwentyFourBitsStrictlyBelowTheDensity) {
    for (const RollCase& tc : roll_cases) {
        SCOPED_TRACE(tc.name);
        engine::ScriptedRandom script({tc.drawn, 0xFFFFFFFFu});
        engine::ScopedRandom guard(script);
        EXPECT_EQ(vennaroth::should_spawn_wendril(tc.density), tc.spawns);
        // Exactly one U32 draw is expected even for 0, negative and NaN densities, so the density
        // does not shift the sequence for later draws.
        EXPECT_EQ(script.draws(), std::vector<engine::RandomDraw>{{engine::RandomDraw::Kind::U32}});
    }
}

TEST(SpawnWendril, QueuesARedKinematicCylinderStandingOnTheFloor) {
    LevelWorld level;
    auto commands = level.commands();
    vennaroth::spawn_wendril(commands, level.meshes, level.materials, {9.0f, 0.0f, -18.0f});
    // The same spot twice, so that the id checks at the end can tell whether two Wendrils share a
    // mesh or material.
    vennaroth::spawn_wendril(commands, level.meshes, level.materials, {9.0f, 0.0f, -18.0f});
    level.apply();
    const std::vector<Piece> got = vennaroth::test::pieces(level);
    ASSERT_EQ(got.size(), 2u);

    for (const Piece& p : got) {
        engine::World& w = level.world;
        EXPECT_TRUE(p.wendril);
        EXPECT_EQ(*w.get<engine::RigidBody>(p.entity), engine::RigidBody::Kinematic);
        const engine::Collider& collider = *w.get<engine::Collider>(p.entity);
        EXPECT_EQ(collider.shape, engine::Collider::Shape::Cylinder);
        EXPECT_EQ(collider.radius, 0.2f);
        EXPECT_EQ(collider.half_height, 1.0f);
        EXPECT_FALSE(w.has<engine::ManualPositionIntegration>(p.entity));
        EXPECT_FALSE(w.has<engine::Visibility>(p.entity));

        const engine::Transform& t = *w.get<engine::Transform>(p.entity);
        EXPECT_EQ(t.translation, glm::vec3(9.0f, 1.0f, -18.0f)); // from 0.0 to 2.0 high
        EXPECT_EQ(t.rotation, glm::quat(1, 0, 0, 0));
        EXPECT_EQ(t.scale, glm::vec3(1.0f));

        ASSERT_NE(p.mesh, nullptr);
        const engine::Mesh expected =
            engine::cylinder_mesh(/*radius=*/0.2f, /*half_height=*/1.0f, /*sides=*/32);
        EXPECT_EQ(p.mesh->positions, expected.positions);
        EXPECT_EQ(p.mesh->indices, expected.indices);
        vennaroth::test::expect_material(p.material, engine::Color::srgb(1, 0, 0),
                                         engine::AlphaMode::Opaque);
    }
    EXPECT_NE(got[0].mesh_id, got[1].mesh_id);
    EXPECT_NE(got[0].material_id, got[1].material_id);
}

// The Wendrils of one level built at `density` from a seeded generator.
std::vector<Piece> level_wendrils(std::uint64_t size, float density, std::uint64_t seed) {
    engine::SeededRandom random(seed);
    engine::ScopedRandom guard(random);
    LevelWorld level;
    auto commands = level.commands();
    vennaroth::spawn_grid(commands, level.meshes, level.materials, density, {size, 9.0f});
    level.apply();
    std::vector<Piece> out;
    for (const Piece& p : vennaroth::test::pieces(level)) {
        if (p.wendril) {
            out.push_back(p);
        }
    }
    // The level is gone once this returns, so callers read only the count and the positions.
    return out;
}

TEST(SpawnGrid, DensityZeroGivesNoWendrilsAndOneGivesOneInEveryRoomButTheCentre) {
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        EXPECT_TRUE(level_wendrils(5, 0.0f, seed).empty());
        for (std::uint64_t size : {3u, 5u}) {
            const std::vector<Piece> full = level_wendrils(size, 1.0f, seed);
            // The centre room is left out: 8 Wendrils for size 3, 24 for size 5.
            ASSERT_EQ(full.size(), size * size - 1);
            std::set<std::pair<float, float>> rooms;
            for (const Piece& p : full) {
                EXPECT_EQ(p.at.y, 1.0f);
                rooms.insert({p.at.x, p.at.z});
            }
            // The set merges equal positions, so a full count means no two Wendrils stand in the
            // same place.
            EXPECT_EQ(rooms.size(), size * size - 1);
            EXPECT_FALSE(rooms.contains({0.0f, 0.0f})); // the player's start stays free
        }
    }
}

} // namespace
