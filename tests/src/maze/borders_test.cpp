/*
 * Builds the maze's +X and -Z outer walls for grids with a chosen exit and compares the result
 * piece by piece with positions and sizes worked out by hand. A table row sets the exit, the walls
 * are spawned through deferred commands, and once these are applied the level is read back as a
 * list of pieces. The checks rely on the order of that list: the +X wall before the -Z wall, and
 * within a doorway the wall parts, the pane and then the blocker. A second test looks at how
 * meshes and materials are shared.
 */
#include "maze/borders.hpp"
#include "src/maze/level_view.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <vector>

using vennaroth::ExitSide;
using vennaroth::test::LevelWorld;
using vennaroth::test::Piece;

namespace {

struct BorderCase {
    const char* name;
    std::uint64_t size;
    ExitSide side;
    std::uint64_t index;
    // Half the maze's width: 3 rooms * 9 / 2 = 13.5, and 5 * 9 / 2 = 22.5.
    float edge;                      // the walls' planes: x = edge and z = -edge
    std::vector<float> doorways;     // along each wall: the room centres' z (+X) and x (-Z)
    // An east exit has its own index here and a north exit comes n later: north 2 at size 3 is 3 +
    // 2 = 5. South and west exits lie on walls not built here, so they leave no gap.
    std::optional<std::size_t> open; // the doorway left without a blocker, counted over both walls
};

const BorderCase border_cases[] = {
    {"size 3, south exit", 3, ExitSide::South, 1, 13.5f, {-9, 0, 9}, std::nullopt},
    {"size 3, west exit", 3, ExitSide::West, 0, 13.5f, {-9, 0, 9}, std::nullopt},
    {"size 3, east exit at 0", 3, ExitSide::East, 0, 13.5f, {-9, 0, 9}, 0},
    {"size 3, north exit at 2", 3, ExitSide::North, 2, 13.5f, {-9, 0, 9}, 5},
    {"size 5, east exit at 4", 5, ExitSide::East, 4, 22.5f, {-18, -9, 0, 9, 18}, 4},
    {"size 5, north exit at 0", 5, ExitSide::North, 0, 22.5f, {-18, -9, 0, 9, 18}, 5},
    {"size 5, south exit", 5, ExitSide::South, 2, 22.5f, {-18, -9, 0, 9, 18}, std::nullopt},
};

// Overwrites the grid's exit so that the row alone decides it. The spawned entities can be read
// only after apply(), and returning the level lets the call stand inside pieces().
LevelWorld& build_borders(LevelWorld& level, const BorderCase& tc) {
    vennaroth::MazeGrid grid = vennaroth::create_maze_grid(tc.size);
    grid.exit_side = tc.side;
    grid.exit_index = tc.index;
    auto commands = level.commands();
    vennaroth::spawn_borders(commands, level.meshes, level.materials, grid, 9.0f);
    level.apply();
    return level;
}

TEST(SpawnBorders, BuildsThePlusXThenTheMinusZWallWithOneDoorwayPerRoomAndTheExitOpen) {
    for (const BorderCase& tc : border_cases) {
        SCOPED_TRACE(tc.name);
        LevelWorld level;
        const std::vector<Piece> got = vennaroth::test::pieces(build_borders(level, tc));

        const std::size_t n = tc.size;
        const float e = tc.edge;
        // A running position, because the open doorway has four pieces and the others five, so the
        // doorway number alone does not give the place in the list.
        std::size_t at = 0;
        for (std::size_t d = 0; d < 2 * n; ++d) {
            SCOPED_TRACE(testing::Message() << "doorway " << d);
            const bool plus_x = d < n;
            const float s = tc.doorways[d % n];
            // Positions along the wall and across it, and a box given along x across.
            const auto pos = [&](float along, float y) {
                return plus_x ? glm::vec3{e, y, along} : glm::vec3{along, y, -e};
            };
            const auto box = [&](float along, float y, float across) {
                return plus_x ? glm::vec3{across, y, along} : glm::vec3{along, y, across};
            };
            // Stops the test here if the list is too short, before the pointer below reads four
            // pieces.
            ASSERT_LE(at + 4, got.size());
            const Piece* p = &got[at];
            // A 9 unit room side less the 1 unit doorway leaves 4 on each side, centred at 0.5 + 2
            // = 2.5 from the doorway's middle. Above the 2.2 high opening 0.8 of the wall's 3
            // remain, centred at 2.2 + 0.4 = 2.6.
            EXPECT_EQ(p[0].at, pos(s - 2.5f, 1.5f));
            EXPECT_EQ(p[1].at, pos(s + 2.5f, 1.5f));
            EXPECT_EQ(p[2].at, pos(s, 2.6f));
            EXPECT_EQ(p[3].at, pos(s, 1.1f));
            for (int k : {0, 1}) {
                EXPECT_TRUE(p[k].drawn && p[k].solid);
                EXPECT_EQ(p[k].mesh_size, box(4, 3, 0.2f));
                EXPECT_EQ(p[k].collider_size, box(4, 3, 0.2f));
            }
            EXPECT_TRUE(p[2].drawn && p[2].solid);
            EXPECT_EQ(p[2].mesh_size, box(1, 0.8f, 0.2f));
            EXPECT_EQ(p[2].collider_size, box(1, 0.8f, 0.2f));
            EXPECT_TRUE(p[3].drawn);
            // The pane has no collider, so the separate blocker is what closes a doorway, and
            // leaving it out is what makes the exit passable.
            EXPECT_FALSE(p[3].solid);
            EXPECT_EQ(p[3].mesh_size, box(1, 2.2f, 0.05f));
            at += 4;
            // An empty optional equals no number, so without an exit in these walls every doorway
            // must have its blocker.
            if (tc.open == d) {
                continue;
            }
            ASSERT_LT(at, got.size());
            const Piece& blocker = got[at++];
            EXPECT_TRUE(blocker.solid);
            EXPECT_FALSE(blocker.drawn);
            EXPECT_EQ(blocker.at, pos(s, 1.1f));
            EXPECT_EQ(blocker.collider_size, box(1, 2.2f, 0.2f)); // as thick as the wall
        }
        EXPECT_EQ(at, got.size());
        // Five pieces for each of 2n doorways, less the exit's blocker: 30 at size 3, or 29 with
        // an open exit.
        EXPECT_EQ(got.size(), 10 * n - (tc.open ? 1 : 0));
        EXPECT_EQ(level.world.entity_count(), got.size());
        // Four drawn pieces per doorway have a mesh each; blockers add none. The materials are one
        // per pane and one for all the wall parts.
        EXPECT_EQ(level.meshes.size(), 8 * n);
        EXPECT_EQ(level.materials.size(), 2 * n + 1);
    }
}

TEST(SpawnBorders, WallPiecesShareOneMaterialAndEveryPaneHasItsOwn) {
    LevelWorld level;
    const std::vector<Piece> got = vennaroth::test::pieces(build_borders(level, border_cases[0]));

    std::set<std::uint64_t> wall_ids, pane_ids, mesh_ids;
    std::vector<std::uint32_t> pane_order;
    for (const Piece& p : got) {
        // Blockers are not drawn, so they have no mesh or material to count.
        if (!p.drawn) {
            continue;
        }
        mesh_ids.insert(p.mesh_id.bits());
        // Among drawn pieces being solid tells wall parts from panes.
        if (p.solid) {
            wall_ids.insert(p.material_id.bits());
            vennaroth::test::expect_material(p.material, engine::Color::srgb(0.18f, 0.18f, 0.18f),
                                             engine::AlphaMode::Opaque);
        } else {
            pane_ids.insert(p.material_id.bits());
            pane_order.push_back(p.material_id.index);
            vennaroth::test::expect_material(p.material,
                                             engine::Color::srgba(1.0f, 0.85f, 0.0f, 0.35f),
                                             engine::AlphaMode::Blend);
        }
    }
    // Six doorways with four drawn pieces each give 24 meshes, none of them shared.
    EXPECT_EQ(mesh_ids.size(), 24u);
    EXPECT_EQ(wall_ids.size(), 1u);
    EXPECT_EQ(pane_ids.size(), 6u);
    EXPECT_FALSE(pane_ids.contains(*wall_ids.begin()));
    // The wall material comes first, then one pane material per doorway in the walls' order.
    EXPECT_EQ(pane_order, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
}

} // namespace
