// The collision world's bookkeeping: each entity keeps its own collider through adds, moves,
// removals and rebuilds of the static tree, whatever order the tree stores the bodies in.

#include "physics_fixture.hpp"

#include <map>
#include <vector>

namespace engine::test {
namespace {

class BookkeepingTest : public PhysicsTest {
  protected:
    /// A wall across the +X probe line with its -X face at `x`.
    Entity add_wall(float x, RigidBody body) {
        const Entity entity = next_entity();
        world.add(entity, Collider::box({0.2f, 3.0f, 3.0f}), body, {}, {x + 0.1f, 1.5f, 0.0f},
                  identity);
        return entity;
    }
    static glm::vec3 wall_centre(float x) { return {x + 0.1f, 1.5f, 0.0f}; }

    /// Where a probe walking along +X stops when only `target` may stop it (every other collider
    /// is passed through), as the -X face of what stopped it; probe_miss when nothing did.
    float face_of(Entity target, bool flush_first = true) {
        if (flush_first) {
            world.flush();
        }
        const Collider probe = Collider::capsule(0.3f, 0.0f);
        const SlideResult r = world.move_and_slide(
            probe, {0.0f, 1.5f, 0.0f}, identity, {100.0f, 0.0f, 0.0f}, 1.0f, settings, {},
            [&](const SlideHit& hit) { return hit.entity == target; });
        return r.position.x >= 99.0f ? probe_miss : r.position.x + 0.3f + skin;
    }
    static constexpr float probe_miss = -1.0f;
};

TEST_F(BookkeepingTest, EveryEntityKeepsItsOwnColliderThroughChangesAndRebuilds) {
    for (const RigidBody body : {RigidBody::Static, RigidBody::Kinematic}) {
        SCOPED_TRACE(body == RigidBody::Static ? "static" : "kinematic");
        world = PhysicsWorld{};
        // Added out of order along the line, so storage order and position order differ.
        std::map<Entity, float> faces;
        for (const float x : {12.0f, 3.0f, 20.0f, 7.0f, 15.0f, 5.0f, 30.0f, 9.0f}) {
            faces[add_wall(x, body)] = x;
        }
        world.flush();
        const auto expect_faces = [&] {
            EXPECT_EQ(world.size(), faces.size());
            for (const auto& [entity, x] : faces) {
                SCOPED_TRACE(x);
                EXPECT_TRUE(world.contains(entity));
                EXPECT_NEAR(face_of(entity), x, 2e-3f);
            }
        };
        expect_faces();

        // Each change is made after a rebuild has put the bodies in an order of its own.
        auto moved = faces.begin();
        world.set_pose(moved->first, wall_centre(25.0f), identity);
        moved->second = 25.0f;
        world.flush();
        const Entity removed = std::next(faces.begin(), 3)->first;
        world.remove(removed);
        faces.erase(removed);
        faces[add_wall(40.0f, body)] = 40.0f;
        expect_faces();
        EXPECT_FALSE(world.contains(removed));
        EXPECT_EQ(face_of(removed), probe_miss);

        world.set_pose(std::next(faces.begin(), 2)->first, wall_centre(1.0f), identity);
        std::next(faces.begin(), 2)->second = 1.0f;
        expect_faces();
    }
}

// Kinematic changes count at once, before any flush, and through the flush that packs the bodies
// and builds their tree again once many are loose: added into the holes of removed ones, moved a
// little (inside the bounds the tree holds) or far, removed.
TEST_F(BookkeepingTest, KinematicChangesCountAtOnceAndThroughTheirTreesRebuilds) {
    std::map<Entity, float> faces;
    for (int i = 0; i < 80; ++i) {
        faces[add_wall(2.0f + static_cast<float>(i), RigidBody::Kinematic)] =
            2.0f + static_cast<float>(i);
    }
    const auto expect_faces = [&](bool flush_first) {
        EXPECT_EQ(world.size(), faces.size());
        for (const auto& [entity, x] : faces) {
            SCOPED_TRACE(x);
            EXPECT_NEAR(face_of(entity, flush_first), x, 2e-3f);
        }
    };
    expect_faces(true);
    std::vector<Entity> removed;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        int i = 0;
        for (auto it = faces.begin(); it != faces.end(); ++i) {
            if (i % 4 == round) { // removed: a hole
                removed.push_back(it->first);
                world.remove(it->first);
                it = faces.erase(it);
                continue;
            }
            if (i % 5 == 0) { // a little: inside what the tree holds
                it->second += 0.05f;
                world.set_pose(it->first, wall_centre(it->second), identity);
            } else if (i % 7 == 0) { // far: loose
                it->second = 85.0f - it->second * 0.5f + static_cast<float>(round);
                world.set_pose(it->first, wall_centre(it->second), identity);
            }
            ++it;
        }
        for (int added = 0; added < 15; ++added) { // into the holes, then beyond
            const float x =
                60.0f + static_cast<float>(round * 8) + 0.5f * static_cast<float>(added);
            faces[add_wall(x, RigidBody::Kinematic)] = x;
        }
        expect_faces(false);
        expect_faces(true);
        for (const Entity gone : removed) {
            EXPECT_FALSE(world.contains(gone));
            EXPECT_EQ(face_of(gone, false), probe_miss);
        }
    }
}

TEST_F(BookkeepingTest, AnIdIsItsIndexAndGenerationAndIndicesMayBeSparse) {
    const Entity first{1'000'000, 1};
    const Entity reused{1'000'000, 2};
    world.add(first, Collider::box({0.2f, 3.0f, 3.0f}), RigidBody::Kinematic, {}, wall_centre(4.0f),
              identity);
    EXPECT_TRUE(world.contains(first));
    EXPECT_FALSE(world.contains(reused));
    EXPECT_FALSE(world.contains(Entity{999'999, 1}));
    EXPECT_FALSE(world.contains(Entity{1'000'001, 1}));

    world.remove(first);
    world.add(reused, Collider::box({0.2f, 3.0f, 3.0f}), RigidBody::Static, {}, wall_centre(6.0f),
              identity);
    EXPECT_FALSE(world.contains(first));
    EXPECT_TRUE(world.contains(reused));
    EXPECT_EQ(world.size(), 1u);
    EXPECT_NEAR(face_of(reused), 6.0f, 2e-3f);
}

} // namespace
} // namespace engine::test
