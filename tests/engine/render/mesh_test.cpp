/*
 * Tests mesh building, bounding boxes and the asset store that holds meshes. The builder tests
 * pass each shape through one shared check of its geometry, then compare vertex counts, index
 * counts and bounds with values worked out from the arguments. The store tests compare the
 * addresses that handles resolve to, which tells a shared value from an equal copy. They follow a
 * value through its life: added or made by a key, shared, split off when one asset is changed, and
 * dropped once its assets are freed.
 */
#include "engine/assets/assets.hpp"
#include "engine/render/mesh.hpp"

#include <cmath>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <string>

namespace engine {
namespace {

// Checks what every builder promises: parallel attribute arrays, indices in range, unit normals,
// and every triangle wound counter-clockwise seen from the side its normals point to, with the
// normals pointing away from the shape's centre (the origin).
void expect_well_formed(const Mesh& m, const std::string& name) {
    SCOPED_TRACE(name);
    // A failed ASSERT leaves only this helper, and the calling test goes on. The sizes are checked
    // first because the loops below use one index for both positions and normals.
    ASSERT_EQ(m.normals.size(), m.positions.size());
    ASSERT_EQ(m.uvs.size(), m.positions.size());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    // Must come before the triangle loop, which reads the arrays through these indices without a
    // bounds check.
    for (std::uint32_t i : m.indices) {
        ASSERT_LT(i, m.positions.size());
    }
    for (const glm::vec3& n : m.normals) {
        EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
    }
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        const glm::vec3 a = m.positions[m.indices[t]];
        const glm::vec3 b = m.positions[m.indices[t + 1]];
        const glm::vec3 c = m.positions[m.indices[t + 2]];
        // The cross product points to the side from which a, b, c run counter-clockwise, and its
        // length is twice the triangle's area. Requiring a dot product above zero therefore
        // rejects triangles without area too.
        const glm::vec3 face = glm::cross(b - a, c - a);
        const glm::vec3 n = m.normals[m.indices[t]];
        EXPECT_GT(glm::dot(face, n), 0.0f) << "triangle " << t / 3 << " is wound clockwise";
        const glm::vec3 centroid = (a + b + c) / 3.0f;
        // A plane through the origin gives a product of zero here, neither outwards nor inwards,
        // so the limit sits a hair below zero.
        EXPECT_GT(glm::dot(centroid, face), -1e-6f) << "triangle " << t / 3 << " faces inwards";
    }
}

TEST(MeshBuilders, PlaneIsOneQuadFacingUp) {
    const Mesh m = plane_mesh({4.5f, 2.0f});
    expect_well_formed(m, "plane");
    EXPECT_EQ(m.positions.size(), 4u);
    EXPECT_EQ(m.indices.size(), 6u);
    for (const glm::vec3& n : m.normals) {
        EXPECT_EQ(n, glm::vec3(0.0f, 1.0f, 0.0f));
    }
    // The plane takes half sizes, so 4.5 by 2 comes back unchanged as half extents, with no
    // thickness along Y. The box below takes full sizes.
    const CenteredAabb box = compute_aabb(m);
    EXPECT_EQ(box.center, glm::vec3(0.0f));
    EXPECT_EQ(box.half_extents, glm::vec3(4.5f, 0.0f, 2.0f));
}

TEST(MeshBuilders, BoxHasSixFlatFacesOfTheGivenFullSize) {
    const Mesh m = box_mesh({4.0f, 3.0f, 0.2f});
    expect_well_formed(m, "box");
    // Corners are not shared between faces, because each face needs its own normal: 6 faces of 4
    // vertices make 24, and 6 faces of 2 triangles make 36 indices.
    EXPECT_EQ(m.positions.size(), 24u);
    EXPECT_EQ(m.indices.size(), 36u);
    const CenteredAabb box = compute_aabb(m);
    EXPECT_EQ(box.center, glm::vec3(0.0f));
    EXPECT_NEAR(box.half_extents.x, 2.0f, 1e-6f);
    EXPECT_NEAR(box.half_extents.y, 1.5f, 1e-6f);
    EXPECT_NEAR(box.half_extents.z, 0.1f, 1e-6f);
    // Each axis direction is the normal of exactly four vertices.
    for (const glm::vec3& axis : {glm::vec3(1, 0, 0), glm::vec3(-1, 0, 0), glm::vec3(0, 1, 0),
                                  glm::vec3(0, -1, 0), glm::vec3(0, 0, 1), glm::vec3(0, 0, -1)}) {
        int count = 0;
        for (std::size_t v = 0; v < m.normals.size(); ++v) {
            // The exact comparison needs normals that are precisely axis vectors. For the axis (0,
            // 0, -1) a vertex at z = -0.1 gives a dot product of 0.1, which is the half extent
            // that abs(axis) picks out.
            if (m.normals[v] == axis) {
                ++count;
                // The vertex lies on the face the normal names.
                EXPECT_NEAR(glm::dot(m.positions[v], axis),
                            glm::dot(box.half_extents, glm::abs(axis)), 1e-6f);
            }
        }
        EXPECT_EQ(count, 4);
    }
}

TEST(MeshBuilders, CylinderHasSidesAndBothCaps) {
    struct Case {
        std::uint32_t sides;
        float radius, half_height;
    };
    // Three sides is the smallest closed prism. Odd counts matter as well, since no vertex then
    // lies opposite the one at angle 0.
    for (const Case c : {Case{32, 0.4f, 0.5f}, Case{3, 1.0f, 2.0f}, Case{7, 0.25f, 0.1f}}) {
        // Three sides, for example, give 8 side and 8 cap vertices, 16 in all, and 6 side and 6
        // cap triangles, which is 36 indices.
        const Mesh m = cylinder_mesh(c.radius, c.half_height, c.sides);
        expect_well_formed(m, "cylinder with " + std::to_string(c.sides) + " sides");
        // Side: two rings of sides + 1 (the seam repeats); caps: a centre and a ring each.
        EXPECT_EQ(m.positions.size(), 2 * (c.sides + 1) + 2 * (c.sides + 1));
        // Two triangles per side quad, one per cap wedge.
        EXPECT_EQ(m.indices.size(), 3u * (2 * c.sides + 2 * c.sides));
        // Only cap vertices may point exactly up or down. A cap normal smoothed towards the side,
        // or a side vertex reused by a cap, would change these counts.
        int up = 0, down = 0;
        for (const glm::vec3& n : m.normals) {
            up += n == glm::vec3(0, 1, 0) ? 1 : 0;
            down += n == glm::vec3(0, -1, 0) ? 1 : 0;
        }
        EXPECT_EQ(up, static_cast<int>(c.sides + 1));
        EXPECT_EQ(down, static_cast<int>(c.sides + 1));
        const CenteredAabb box = compute_aabb(m);
        EXPECT_NEAR(box.half_extents.y, c.half_height, 1e-6f);
        // The ring touches the radius at angle 0 (+Z); elsewhere it reaches at least the inner
        // circle of the polygon.
        const float inner = c.radius * std::cos(3.14159265f / static_cast<float>(c.sides));
        // Uses the maximum and not the half extent, because an odd ring is lopsided along Z: three
        // sides of radius 1 span -0.5 to 1.
        EXPECT_NEAR(box.max().z, c.radius, 1e-6f);
        EXPECT_LE(box.half_extents.x, c.radius + 1e-6f);
        // With three sides and radius 1 the widest vertices lie at sin(120 degrees), about 0.866,
        // between the inner circle's 0.5 and the radius.
        EXPECT_GE(box.half_extents.x, inner - 1e-6f);
        EXPECT_NEAR(box.center.y, 0.0f, 1e-6f);
        EXPECT_NEAR(box.center.x, 0.0f, 1e-6f);
    }
}

TEST(MeshBuilders, DefaultCylinderHas32Sides) {
    // Four triangles per side, two on the wall and one in each cap, so 384 indices.
    EXPECT_EQ(cylinder_mesh(0.4f, 0.5f).indices.size(), 3u * 4 * 32);
}

TEST(MeshAabb, EnclosesOffCentreVerticesAndIsEmptyForNoVertices) {
    Mesh m;
    m.positions = {{1, 2, 3}, {-1, 4, 3}, {0, 2, 7}};
    // The center is (0, 3, 5) and the half extents are (1, 1, 2). These are exact in floating
    // point, so min and max can be compared without a tolerance.
    const CenteredAabb box = compute_aabb(m);
    EXPECT_EQ(box.min(), glm::vec3(-1, 2, 3));
    EXPECT_EQ(box.max(), glm::vec3(1, 4, 7));
    const CenteredAabb empty = compute_aabb(Mesh{});
    EXPECT_EQ(empty.center, glm::vec3(0.0f));
    EXPECT_EQ(empty.half_extents, glm::vec3(0.0f));
}

TEST(MeshStore, EqualMeshesAreDistinctAssetsThatShareOneStoredValue) {
    Assets<Mesh> meshes;
    const Handle<Mesh> a = meshes.add(box_mesh({4.0f, 3.0f, 0.2f}));
    const Handle<Mesh> b = meshes.add(box_mesh({4.0f, 3.0f, 0.2f}));
    const Handle<Mesh> c = meshes.add(box_mesh({4.0f, 3.0f, 0.20001f}));
    EXPECT_NE(a.id(), b.id()) << "each add is an asset of its own";
    EXPECT_EQ(meshes.size(), 3u);
    // Compares pointers, not contents: both handles must resolve to the very same object.
    EXPECT_EQ(meshes.get(a), meshes.get(b)) << "equal content is stored once";
    EXPECT_NE(meshes.get(a), meshes.get(c)) << "a hair of difference is other content";
    EXPECT_EQ(meshes.shared(a.id()).get(), meshes.get(a));
}

TEST(MeshStore, ContentThatDiffersOnlyOutsideThePositionsIsNotShared) {
    // The hash reads the positions; the comparison must still see every array.
    Assets<Mesh> meshes;
    Mesh flipped = box_mesh(glm::vec3(1.0f));
    for (glm::vec3& n : flipped.normals) {
        n = -n;
    }
    Mesh rewound = box_mesh(glm::vec3(1.0f));
    // Reverses the first triangle only. Positions and normals stay equal, so the index order alone
    // tells this mesh from the plain one.
    std::swap(rewound.indices[1], rewound.indices[2]);
    const Handle<Mesh> plain = meshes.add(box_mesh(glm::vec3(1.0f)));
    const Handle<Mesh> other_normals = meshes.add(flipped);
    const Handle<Mesh> other_winding = meshes.add(rewound);
    EXPECT_NE(meshes.get(plain), meshes.get(other_normals));
    EXPECT_NE(meshes.get(plain), meshes.get(other_winding));
    // The handle must lead to the mesh that was added, not to another one with the same positions.
    EXPECT_EQ(meshes.get(other_normals)->normals, flipped.normals);
}

TEST(MeshStore, ChangingASharedMeshChangesThatAssetAlone) {
    Assets<Mesh> meshes;
    const Handle<Mesh> a = meshes.add(plane_mesh({1.0f, 1.0f}));
    const Handle<Mesh> b = meshes.add(plane_mesh({1.0f, 1.0f}));
    // Holding the value keeps its address from being reused, so the pointer comparison below
    // proves that b was neither moved nor copied.
    const std::shared_ptr<const Mesh> held = meshes.shared(b.id());
    // Both assets refer to one value at this point, so mutable access has to give a its own copy
    // before the write. The plane lies at y = 0, which makes 5 an unmistakable change.
    meshes.get_mut(a)->positions[0].y = 5.0f;
    EXPECT_EQ(meshes.get(a)->positions[0].y, 5.0f);
    EXPECT_EQ(meshes.get(b)->positions[0].y, 0.0f);
    EXPECT_EQ(meshes.get(b), held.get()) << "the other asset keeps its value";
    // A later equal mesh shares the unchanged value, not the changed one.
    const Handle<Mesh> c = meshes.add(plane_mesh({1.0f, 1.0f}));
    EXPECT_EQ(meshes.get(c), meshes.get(b));
}

TEST(MeshStore, AValueOutlivesItsAssetsOnlyWhileSomeoneHoldsIt) {
    Assets<Mesh> meshes;
    std::weak_ptr<const Mesh> stored;
    {
        Handle<Mesh> a = meshes.add(box_mesh(glm::vec3(2.0f)));
        Handle<Mesh> b = meshes.add(box_mesh(glm::vec3(2.0f)));
        // The shared pointer returned here is a temporary that dies with the statement, and the
        // weak pointer it leaves behind keeps nothing alive.
        stored = meshes.shared(a.id());
    }
    // The handles went out of scope above. While either lived, its asset would still count as
    // used.
    meshes.free_unused();
    EXPECT_EQ(meshes.size(), 0u);
    EXPECT_TRUE(stored.expired()) << "the store keeps nothing of freed assets";
    // Equal content after the value has died must be stored afresh, not looked up through a
    // leftover entry.
    const Handle<Mesh> again = meshes.add(box_mesh(glm::vec3(2.0f)));
    EXPECT_NE(meshes.get(again), nullptr);
}

TEST(MeshStore, ShapesAddedByTheirBuildersNameAreDistinctAssetsOfTheBuildersContent) {
    Assets<Mesh> meshes;
    // Switched on before the first add, so that the count at the end covers all the adds.
    meshes.track_events(true);
    struct Case {
        const char* name;
        Handle<Mesh> first, second, other;
        Mesh built;
    };
    // Braced initializers run from left to right, so the adds happen in the order written and the
    // second event belongs to the second plane. The other box has the same three sizes in another
    // order, and the cylinder pair sets the default side count against an explicit 32.
    const Case cases[] = {
        {"plane", add_plane_mesh(meshes, {4.5f, 4.5f}), add_plane_mesh(meshes, {4.5f, 4.5f}),
         add_plane_mesh(meshes, {4.5f, 4.0f}), plane_mesh({4.5f, 4.5f})},
        {"box", add_box_mesh(meshes, {4.0f, 3.0f, 0.2f}), add_box_mesh(meshes, {4.0f, 3.0f, 0.2f}),
         add_box_mesh(meshes, {0.2f, 3.0f, 4.0f}), box_mesh({4.0f, 3.0f, 0.2f})},
        {"cylinder", add_cylinder_mesh(meshes, 0.2f, 1.0f),
         add_cylinder_mesh(meshes, 0.2f, 1.0f, 32), add_cylinder_mesh(meshes, 0.2f, 1.0f, 31),
         cylinder_mesh(0.2f, 1.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(c.first.id(), c.second.id()) << "each add is an asset of its own";
        EXPECT_EQ(meshes.get(c.first), meshes.get(c.second)) << "one shape, one stored value";
        EXPECT_NE(meshes.get(c.first), meshes.get(c.other));
        EXPECT_TRUE(same_content(*meshes.get(c.first), c.built));
    }
    // The same value as an equal mesh added whole: a backend mirrors it once either way.
    const Handle<Mesh> whole = meshes.add(box_mesh({4.0f, 3.0f, 0.2f}));
    EXPECT_EQ(meshes.get(whole), meshes.get(cases[1].first));
    // Three cases with three handles each, plus the whole mesh. Sharing a value does not lower the
    // number of assets.
    EXPECT_EQ(meshes.size(), 10u);
    const auto events = meshes.drain_events();
    ASSERT_EQ(events.size(), 10u) << "every asset is reported as added";
    EXPECT_EQ(events[1].id, cases[0].second.id());
}

TEST(MeshStore, AValueMadeByAKeyIsMadeAgainOnlyOnceNothingStoresIt) {
    Assets<Mesh> meshes;
    int made = 0;
    const MadeBy key{7, {1, 2, 3}};
    // Counts real builds through the captured reference, so a lookup that finds the key's value
    // leaves the counter alone.
    const auto make = [&made] {
        ++made;
        return box_mesh(glm::vec3(1.0f));
    };
    std::shared_ptr<const Mesh> held;
    {
        Handle<Mesh> a = meshes.add_made(key, make);
        Handle<Mesh> b = meshes.add_made(key, make);
        EXPECT_EQ(made, 1);
        // Only the last number differs, so the whole list has to take part in the comparison of
        // keys.
        Handle<Mesh> other = meshes.add_made(MadeBy{7, {1, 2, 4}}, make);
        EXPECT_EQ(made, 2) << "another key makes its own value";

        // Changing one made asset leaves the value that the key shares.
        meshes.get_mut(a)->positions[0].x = 9.0f;
        const Handle<Mesh> c = meshes.add_made(key, make);
        EXPECT_EQ(made, 2);
        EXPECT_EQ(meshes.get(c), meshes.get(b));
        EXPECT_NE(meshes.get(c)->positions[0].x, 9.0f);
        // Carries the value past the end of the scope, where the handles die and the store lets go
        // of its assets.
        held = meshes.shared(b.id());
    }
    meshes.free_unused();
    EXPECT_EQ(meshes.size(), 0u);
    // A value held outside the store (a backend's mirror) is no longer the store's to share.
    const Handle<Mesh> again = meshes.add_made(key, make);
    EXPECT_EQ(made, 3);
    EXPECT_TRUE(same_content(*meshes.get(again), *held));
    // The rebuilt value is registered under the key again, so this add makes nothing.
    const Handle<Mesh> more = meshes.add_made(key, make);
    EXPECT_EQ(made, 3);
    EXPECT_EQ(meshes.get(more), meshes.get(again));
}

} // namespace
} // namespace engine
