/*
 * Runs whole app frames over small entity trees and checks the world poses derived from local
 * transforms and parent links. A test spawns entities with a Transform, links them with add_child,
 * calls App::update and compares the resulting GlobalTransform. Systems added to Stage::Update
 * change the local transforms before the poses are derived, so a pose read after update returns
 * includes that frame's moves, while one read inside the stage is a frame old. The last test
 * builds a GlobalTransform directly and needs no app.
 */
#include "engine/app/app.hpp"
#include "engine/app/core_plugin.hpp"
#include "engine/transform/transform.hpp"

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>
#include <vector>

using namespace engine;

namespace {

// The tolerance is absolute and applies per component. A NaN component fails, which is how a
// missing pose from world_position shows up.
void expect_near(glm::vec3 a, glm::vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST(Propagate, ChildWorldPoseComposesItsParents) {
    App app;
    app.add_plugins(CorePlugin{});
    World& w = app.world();
    const glm::quat quarter_turn = glm::angleAxis(glm::radians(-90.0f), glm::vec3(0, 1, 0));
    const Entity parent = w.spawn(Transform{{1, 2, 3}, quarter_turn});
    const Entity child = w.spawn(Transform{{0, 0, -1}});
    w.add_child(parent, child);
    app.update();

    // Turning -90 degrees about +Y takes (0, 0, -1) to (1, 0, 0), so the child lands at (1, 2, 3)
    // + (1, 0, 0) = (2, 2, 3).
    expect_near(w.get<GlobalTransform>(child)->translation(), {2, 2, 3});
    expect_near(w.get<GlobalTransform>(child)->rotation() * glm::vec3(0, 0, -1), {1, 0, 0});

    // Moving the parent moves the child the next frame; the child's own transform is untouched.
    w.get<Transform>(parent)->translation = {5, 0, 0};
    // The write above happens outside any system, so the test records the change itself, stamping
    // the parent's storage slot with a newly advanced tick before the next update.
    w.storage<Transform>().mark_changed(w.storage<Transform>().slot(parent), w.advance_tick());
    app.update();
    expect_near(w.get<GlobalTransform>(child)->translation(), {6, 0, 0});
    expect_near(w.get<Transform>(child)->translation, {0, 0, -1});
}

// An app stepped one frame at a time, with the systems a test adds.
class PropagateApp : public ::testing::Test {
  protected:
    PropagateApp() { app.add_plugins(CorePlugin{}); }
    // Reports a missing GlobalTransform as a failure but returns NaN instead of dereferencing
    // null, so the test can run on.
    glm::vec3 world_position(Entity e) {
        const GlobalTransform* g = app.world().get<GlobalTransform>(e);
        EXPECT_NE(g, nullptr);
        return g != nullptr ? g->translation() : glm::vec3(NAN);
    }
    App app;
};

struct Mover {
    glm::vec3 step{0.0f};
};

// Adds the step once per update, with no time scaling, so expected positions are whole multiples
// of it.
void move_movers(Query<Transform, const Mover> q) {
    for (auto [t, m] : q) {
        t->translation += m.step;
    }
}

TEST_F(PropagateApp, AMoveWrittenByASystemReachesEveryDescendant) {
    World& w = app.world();
    const Entity root = w.spawn(Transform::from_xyz(1, 0, 0), Mover{{0, 0, 1}});
    const Entity child = w.spawn(Transform::from_xyz(0, 1, 0));
    const Entity grandchild = w.spawn(Transform::from_xyz(0, 0, 1));
    w.add_child(root, child);
    w.add_child(child, grandchild);
    app.add_systems(Stage::Update, move_movers);

    // The root moves to (1, 0, 1) before poses are derived, so the grandchild is at (1, 0, 1) +
    // (0, 1, 0) + (0, 0, 1) = (1, 1, 2).
    app.update();
    expect_near(world_position(grandchild), {1, 1, 2});
    app.update();
    expect_near(world_position(child), {1, 1, 2});
    expect_near(world_position(grandchild), {1, 1, 3});
}

TEST_F(PropagateApp, SystemsReadTheWorldTransformOfTheLastFrame) {
    World& w = app.world();
    const Entity e = w.spawn(Transform::from_xyz(0, 0, 0), Mover{{1, 0, 0}});
    std::vector<float> seen;
    // The chain puts the reader after the mover, so a stale value cannot come from the reader
    // running first.
    app.add_systems(Stage::Update, chain(move_movers, [&seen](Query<const GlobalTransform> q) {
                        for (const GlobalTransform& g : q) {
                            seen.push_back(g.translation().x);
                        }
                    }));
    app.update();
    app.update();
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 1.0f})); // start-up derived the first pose
    expect_near(world_position(e), {2, 0, 0});
}

TEST_F(PropagateApp, AChildSpawnedUnderAMovedParentIsPlacedInTheSameFrame) {
    World& w = app.world();
    const Entity parent = w.spawn(Transform::from_xyz(0, 0, 0), Mover{{0, 5, 0}});
    app.update();
    Entity child;
    app.add_systems(Stage::Update,
                    chain(move_movers, [&child, parent](Commands commands, Local<bool> done) {
                        // The Local flag persists between runs and limits this system to one
                        // spawn.
                        if (!*done) {
                            child = commands.spawn_child(parent, Transform::from_xyz(1, 0, 0));
                            *done = true;
                        }
                    }));
    app.update();
    expect_near(world_position(child), {1, 5, 0});
}

TEST_F(PropagateApp, AReparentedChildFollowsItsNewParent) {
    World& w = app.world();
    const Entity a = w.spawn(Transform::from_xyz(10, 0, 0));
    const Entity b = w.spawn(Transform::from_xyz(-10, 0, 0));
    const Entity child = w.spawn(Transform::from_xyz(0, 1, 0));
    w.add_child(a, child);
    app.update();
    expect_near(world_position(child), {10, 1, 0});

    // No Transform is written here: the new parent link alone has to move the child from x = 10 to
    // x = -10.
    w.add_child(b, child);
    app.update();
    expect_near(world_position(child), {-10, 1, 0});
    EXPECT_TRUE(w.get<Children>(a)->entities.empty());
}

TEST(Propagate, RotationIsReadBackWithScaleDividedOut) {
    const glm::quat q = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, 3)));
    const GlobalTransform g = GlobalTransform::from(Transform{{0, 0, 0}, q, {2, 3, 4}});
    const glm::quat r = g.rotation();
    // q and -q are the same rotation, so the sign of the dot product is ignored.
    EXPECT_NEAR(std::abs(glm::dot(r, q)), 1.0f, 1e-5f);
    expect_near(g.scale(), {2, 3, 4});
}

} // namespace
