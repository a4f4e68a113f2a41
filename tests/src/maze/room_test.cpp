/*
 * Compares what spawn_room puts into a world with a hand-written table. expected_room() lists one
 * room's pieces as offsets from its centre, and two of the tests pair that list by index with what
 * pieces() reads back, so spawn order is part of the contract. Each test gives spawn_room a
 * command queue and calls level.apply() before it reads anything. The first test covers geometry
 * and components, the other two how meshes and materials are shared.
 */
#include "maze/room.hpp"
#include "src/maze/level_view.hpp"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

using vennaroth::test::LevelWorld;
using vennaroth::test::Piece;

namespace {

enum class Kind { DrawnSolid, DrawnOnly, SolidOnly };
enum class Mat { Floor, Ceiling, Wall, Door, None };

// A size that doesn't apply to a kind is left as {} and is never compared, because the size checks
// sit behind the drawn and solid flags. The name only labels failures.
struct Expected {
    std::string name;
    Kind kind;
    glm::vec3 offset;        // from the room centre
    glm::vec3 mesh_size;     // drawn pieces
    glm::vec3 collider_size; // solid pieces
    Mat material;
};

// What one room should queue, in order.
std::vector<Expected> expected_room(bool south_open, bool west_open) {
    // The numbers describe a 9 x 9 room, 3 high, with a doorway 1 wide and 2.2 high in the middle
    // of a wall. A segment is (9 - 1) / 2 = 4 long, centred at 0.5 + 4 / 2 = 2.5; the lintel is 3
    // - 2.2 = 0.8 high, centred at 2.2 + 0.8 / 2 = 2.6.
    std::vector<Expected> out{
        {"floor", Kind::DrawnSolid, {0, 0, 0}, {9, 0, 9}, {9, 0.1f, 9}, Mat::Floor},
        {"ceiling", Kind::DrawnOnly, {0, 3, 0}, {9, 0, 9}, {}, Mat::Ceiling},
        {"+Z segment 1",
         Kind::DrawnSolid,
         {-2.5f, 1.5f, 4.5f},
         {4, 3, 0.2f},
         {4, 3, 0.2f},
         Mat::Wall},
        {"+Z segment 2",
         Kind::DrawnSolid,
         {2.5f, 1.5f, 4.5f},
         {4, 3, 0.2f},
         {4, 3, 0.2f},
         Mat::Wall},
        {"+Z lintel",
         Kind::DrawnSolid,
         {0, 2.6f, 4.5f},
         {1, 0.8f, 0.2f},
         {1, 0.8f, 0.2f},
         Mat::Wall},
        {"+Z pane", Kind::DrawnOnly, {0, 1.1f, 4.5f}, {1, 2.2f, 0.05f}, {}, Mat::Door},
    };
    // The pane has no collider, so a closed side gets this undrawn box in its doorway. It takes
    // index 6, which moves the -X pieces one place back.
    if (!south_open) {
        out.push_back(
            {"+Z blocker", Kind::SolidOnly, {0, 1.1f, 4.5f}, {}, {1, 2.2f, 0.1f}, Mat::None});
    }
    out.insert(out.end(),
               {
                   {"-X segment 1",
                    Kind::DrawnSolid,
                    {-4.5f, 1.5f, -2.5f},
                    {0.2f, 3, 4},
                    {0.2f, 3, 4},
                    Mat::Wall},
                   {"-X segment 2",
                    Kind::DrawnSolid,
                    {-4.5f, 1.5f, 2.5f},
                    {0.2f, 3, 4},
                    {0.2f, 3, 4},
                    Mat::Wall},
                   {"-X lintel",
                    Kind::DrawnSolid,
                    {-4.5f, 2.6f, 0},
                    {0.2f, 0.8f, 1},
                    {0.2f, 0.8f, 1},
                    Mat::Wall},
                   {"-X pane", Kind::DrawnOnly, {-4.5f, 1.1f, 0}, {0.05f, 2.2f, 1}, {}, Mat::Door},
               });
    if (!west_open) {
        out.push_back(
            {"-X blocker", Kind::SolidOnly, {-4.5f, 1.1f, 0}, {}, {0.1f, 2.2f, 1}, Mat::None});
    }
    return out;
}

// entities is counted by hand as 10 plus one blocker per closed side, so a piece missing from both
// spawn_room and expected_room() still fails.
struct RoomCase {
    bool south_open, west_open;
    glm::vec3 center;
    std::size_t entities;
};

const RoomCase room_cases[] = {
    {true, true, {0, 0, 0}, 10},
    {false, true, {0, 0, 0}, 11},
    {true, false, {9, 0, -18}, 11},
    {false, false, {-13.5f, 0.5f, 27}, 12},
};

TEST(SpawnRoom, QueuesEveryPieceInOrderWithItsKindPlaceAndSize) {
    for (const RoomCase& tc : room_cases) {
        SCOPED_TRACE(testing::Message()
                     << "south_open " << tc.south_open << " west_open " << tc.west_open);
        LevelWorld level;
        auto commands = level.commands();
        vennaroth::spawn_room(commands, level.meshes, level.materials, tc.center, tc.south_open,
                              tc.west_open);
        level.apply();

        const std::vector<Piece> got = vennaroth::test::pieces(level);
        const std::vector<Expected> want = expected_room(tc.south_open, tc.west_open);
        // A wrong count has to end the test here, since the loop below indexes got up to want's
        // size.
        ASSERT_EQ(got.size(), tc.entities);
        ASSERT_EQ(want.size(), tc.entities);
        EXPECT_EQ(level.world.entity_count(), tc.entities); // every entity is a MazeElement
        for (std::size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(want[i].name);
            const Piece& p = got[i];
            EXPECT_EQ(p.at, tc.center + want[i].offset);
            EXPECT_EQ(p.drawn, want[i].kind != Kind::SolidOnly);
            EXPECT_EQ(p.solid, want[i].kind != Kind::DrawnOnly);
            EXPECT_FALSE(level.world.has<engine::Visibility>(p.entity));
            if (p.drawn) {
                EXPECT_EQ(p.mesh_size, want[i].mesh_size);
            } else {
                EXPECT_FALSE(level.world.has<engine::Mesh3d>(p.entity));
                EXPECT_FALSE(level.world.has<engine::MeshMaterial3d>(p.entity));
            }
            if (p.solid) {
                EXPECT_EQ(*level.world.get<engine::RigidBody>(p.entity), engine::RigidBody::Static);
                EXPECT_EQ(p.collider_size, want[i].collider_size);
            } else {
                EXPECT_FALSE(level.world.has<engine::Collider>(p.entity));
                EXPECT_FALSE(level.world.has<engine::RigidBody>(p.entity));
            }
            const auto* t = level.world.get<engine::Transform>(p.entity);
            // The -X wall gets its direction from its box sizes, not from a turn, so the identity
            // (w first) holds for all pieces.
            EXPECT_EQ(t->rotation, glm::quat(1, 0, 0, 0));
            EXPECT_EQ(t->scale, glm::vec3(1.0f));
        }
    }
}

TEST(SpawnRoom, AddsTenNewMeshesAndFourMaterialsSharedOnlyWithinTheRoom) {
    LevelWorld level;
    auto commands = level.commands();
    vennaroth::spawn_room(commands, level.meshes, level.materials, {0, 0, 0}, false, false);
    level.apply();
    const std::vector<Piece> got = vennaroth::test::pieces(level);
    const std::vector<Expected> want = expected_room(false, false);

    EXPECT_EQ(level.meshes.size(), 10u);
    EXPECT_EQ(level.materials.size(), 4u);
    std::set<std::uint64_t> mesh_ids;
    std::map<Mat, std::set<std::uint64_t>> material_ids;
    // want[i] tells which material group got[i] belongs to. The two blockers are skipped, which
    // leaves 12 - 2 = 10 drawn pieces and keeps Mat::None out of the map.
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i].drawn) {
            mesh_ids.insert(got[i].mesh_id.bits());
            material_ids[want[i].material].insert(got[i].material_id.bits());
        }
    }
    EXPECT_EQ(mesh_ids.size(), 10u); // the two segments of a wall get two meshes
    ASSERT_EQ(material_ids.size(), 4u);
    std::set<std::uint64_t> all;
    for (const auto& [mat, ids] : material_ids) {
        EXPECT_EQ(ids.size(), 1u); // six wall pieces share one, both panes another
        all.insert(ids.begin(), ids.end());
    }
    // Catches sharing between groups: if floor and wall used one material, each group would still
    // hold a single id, but the union would hold 3.
    EXPECT_EQ(all.size(), 4u);

    // Floor and ceiling are planes facing +Y: the ceiling shows its back to the room below.
    for (std::size_t i : {0u, 1u}) {
        for (const glm::vec3& n : got[i].mesh->normals) {
            EXPECT_EQ(n, glm::vec3(0, 1, 0));
        }
    }
    using engine::AlphaMode;
    using engine::Color;
    // One piece per material is enough, as each group was checked above for a single id. Index 2
    // is the first wall segment, 5 the +Z pane.
    vennaroth::test::expect_material(got[0].material, Color::srgb(0.35f, 0.35f, 0.35f),
                                     AlphaMode::Opaque);
    vennaroth::test::expect_material(got[1].material, Color::srgb(0, 0, 0), AlphaMode::Opaque);
    vennaroth::test::expect_material(got[2].material, Color::srgb(0.18f, 0.18f, 0.18f),
                                     AlphaMode::Opaque);
    vennaroth::test::expect_material(got[5].material, Color::srgba(1, 1, 0, 0.65f),
                                     AlphaMode::Blend);
}

// Both rooms are fully open, so there are no blockers and all 20 pieces have a mesh and a material
// to collect. The sets drop duplicates, so a handle reused across rooms would bring the totals
// below 2 x 10 and 2 x 4.
TEST(SpawnRoom, SecondRoomReusesNoMeshOrMaterialOfTheFirst) {
    LevelWorld level;
    auto commands = level.commands();
    vennaroth::spawn_room(commands, level.meshes, level.materials, {0, 0, 0}, true, true);
    vennaroth::spawn_room(commands, level.meshes, level.materials, {9, 0, 0}, true, true);
    level.apply();
    std::set<std::uint64_t> meshes, materials;
    for (const Piece& p : vennaroth::test::pieces(level)) {
        meshes.insert(p.mesh_id.bits());
        materials.insert(p.material_id.bits());
    }
    EXPECT_EQ(meshes.size(), 20u);
    EXPECT_EQ(materials.size(), 8u);
}

} // namespace
