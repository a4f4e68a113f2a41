// The collision world's bookkeeping: each entity keeps its own collider through adds, moves,
// removals and rebuilds of the static tree, whatever order the tree stores the bodies in.

#include "physics_fixture.hpp"

#include <map>
#include <string>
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
    static glm::vec3 wall_center(float x) { return {x + 0.1f, 1.5f, 0.0f}; }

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
        world.set_pose(moved->first, wall_center(25.0f), identity);
        moved->second = 25.0f;
        world.flush();
        const Entity removed = std::next(faces.begin(), 3)->first;
        world.remove(removed);
        faces.erase(removed);
        faces[add_wall(40.0f, body)] = 40.0f;
        expect_faces();
        EXPECT_FALSE(world.contains(removed));
        EXPECT_EQ(face_of(removed), probe_miss);

        world.set_pose(std::next(faces.begin(), 2)->first, wall_center(1.0f), identity);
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
                world.set_pose(it->first, wall_center(it->second), identity);
            } else if (i % 7 == 0) { // far: loose
                it->second = 85.0f - it->second * 0.5f + static_cast<float>(round);
                world.set_pose(it->first, wall_center(it->second), identity);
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
    world.add(first, Collider::box({0.2f, 3.0f, 3.0f}), RigidBody::Kinematic, {}, wall_center(4.0f),
              identity);
    EXPECT_TRUE(world.contains(first));
    EXPECT_FALSE(world.contains(reused));
    EXPECT_FALSE(world.contains(Entity{999'999, 1}));
    EXPECT_FALSE(world.contains(Entity{1'000'001, 1}));

    world.remove(first);
    world.add(reused, Collider::box({0.2f, 3.0f, 3.0f}), RigidBody::Static, {}, wall_center(6.0f),
              identity);
    EXPECT_FALSE(world.contains(first));
    EXPECT_TRUE(world.contains(reused));
    EXPECT_EQ(world.size(), 1u);
    EXPECT_NEAR(face_of(reused), 6.0f, 2e-3f);
}

// Each broken precondition stops the program with its own message, then the failed condition and
// its place in the source.
TEST(PhysicsWorldDeathTest, BrokenPreconditionsStopWithTheirMessage) {
    struct Case {
        const char* name;
        void (*act)(PhysicsWorld&);
        const char* message;
    };
    static const Collider wall = Collider::box({1.0f, 1.0f, 1.0f});
    static constexpr Entity some{7, 1};
    const Case cases[] = {
        {"added twice",
         [](PhysicsWorld& w) {
             w.add(some, wall, RigidBody::Static, {}, {}, identity);
             w.add(some, wall, RigidBody::Static, {}, {}, identity);
         },
         "PhysicsWorld::add: the entity, or a stale id of its index, has a collider"},
        {"zero size",
         [](PhysicsWorld& w) {
             w.add(some, Collider::box({1.0f, 0.0f, 1.0f}), RigidBody::Static, {}, {}, identity);
         },
         "PhysicsWorld::add: collider sizes must be > 0"},
        {"rotation not unit",
         [](PhysicsWorld& w) {
             w.add(some, wall, RigidBody::Kinematic, {}, {}, glm::quat(2.0f, 0.0f, 0.0f, 0.0f));
         },
         "PhysicsWorld::add: rotation must be a unit quaternion"},
        {"pose of an unknown entity", [](PhysicsWorld& w) { w.set_pose(some, {}, identity); },
         "PhysicsWorld::set_pose: the entity has no collider"},
        {"removal of an unknown entity", [](PhysicsWorld& w) { w.remove(some); },
         "PhysicsWorld::remove: the entity has no collider"},
        {"query before flush",
         [](PhysicsWorld& w) {
             w.add(some, wall, RigidBody::Static, {}, {}, identity);
             (void)w.move_and_slide(capsule, {5.0f, 0.0f, 0.0f}, identity, {}, frame,
                                    SlideSettings{}, {}, accept_every_hit);
         },
         "PhysicsWorld::move_and_slide: static changes wait for flush\\(\\)"},
        {"too many exclusions",
         [](PhysicsWorld&) {
             QueryFilter filter;
             for (std::uint32_t i = 0; i <= QueryFilter::max_excluded; ++i) {
                 filter.exclude(Entity{i, 1});
             }
         },
         "QueryFilter excludes at most max_excluded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected =
            std::string("assertion failed: ") + c.message + "\n  check \\(.*\\) at .*:[0-9]+";
        EXPECT_DEATH(
            {
                PhysicsWorld world;
                c.act(world);
            },
            expected);
    }
}

} // namespace
} // namespace engine::test
