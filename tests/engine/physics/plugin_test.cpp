/*
 * Checks that colliders spawned, moved or despawned as entities reach the PhysicsWorld resource
 * when the app runs a frame. The first three tests change entities, call app.update(), then sweep
 * a probe directly through the resource, so its stopping point shows what was synced. The last one
 * queries from inside an Update system instead, which also pins the order of work within the first
 * frame.
 */
#include "engine/app/core_plugin.hpp"
#include "engine/physics/move_and_slide.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/transform/transform.hpp"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// A headless app with the physics plugins; a probe sphere-like capsule is swept along +X to see
// where the collision world thinks the walls are.
class PhysicsSyncTest : public ::testing::Test {
  protected:
    PhysicsSyncTest() { app.add_plugins(CorePlugin{}, PhysicsPlugins{}); }

    // The sweep covers x = 0 to 10 in a single one-second step, so a result of 10 means nothing
    // stood in the way.
    float probe_stop_x() {
        const PhysicsWorld& physics = app.world().resource<PhysicsWorld>();
        const SlideResult r = physics.move_and_slide(
            Collider::capsule(0.3f, 0.0f), {0, 1, 0}, glm::quat(1, 0, 0, 0), {10, 0, 0}, 1.0f,
            SlideSettings{}, QueryFilter{}, accept_every_hit);
        return r.position.x;
    }

    // `x` is the wall's centre, so the face the probe meets lies at x - 0.1.
    Entity wall_at(float x) {
        return app.world().spawn(Collider::box({0.2f, 3.0f, 3.0f}), RigidBody::Static,
                                 Transform::from_xyz(x, 1.0f, 0.0f));
    }

    App app;
};

TEST_F(PhysicsSyncTest, SpawnedColliderIsAnObstacleAfterTheFrame) {
    EXPECT_NEAR(probe_stop_x(), 10.0f, 1e-4f);
    wall_at(5.0f);
    // A pane in front of the wall, drawn but with no collider: not an obstacle.
    app.world().spawn(Transform::from_xyz(3.0f, 1.0f, 0.0f));
    app.update();
    EXPECT_EQ(app.world().resource<PhysicsWorld>().size(), 1u);
    // Wall centre less half its thickness, the probe's radius and the slide's gap: 4.59.
    EXPECT_NEAR(probe_stop_x(), 5.0f - 0.1f - 0.3f - 0.01f, 2e-3f);
}

TEST_F(PhysicsSyncTest, WrittenTransformMovesTheCollider) {
    const Entity wall = wall_at(5.0f);
    // This frame registers the wall at 5, so the next must move an existing collider, not add one.
    app.update();
    make_system([wall](Query<Entity, Transform> q) {
        for (auto [e, t] : q) {
            if (e == wall) {
                t->translation.x = 3.0f;
            }
        }
    }).run(app.world());
    app.update();
    EXPECT_NEAR(probe_stop_x(), 3.0f - 0.1f - 0.3f - 0.01f, 2e-3f);
}

TEST_F(PhysicsSyncTest, DespawnedColliderLeavesTheCollisionWorld) {
    const Entity wall = wall_at(5.0f);
    // Without this frame the wall would never have been registered, and the checks below would
    // prove nothing about removal.
    app.update();
    make_system([wall](Commands c) { c.despawn(wall); }).run(app.world());
    app.update();
    EXPECT_FALSE(app.world().resource<PhysicsWorld>().contains(wall));
    EXPECT_EQ(app.world().resource<PhysicsWorld>().size(), 0u);
    EXPECT_NEAR(probe_stop_x(), 10.0f, 1e-4f);
}

TEST_F(PhysicsSyncTest, StartupSpawnsAreInTheWorldForTheFirstFrame) {
    // Stays 0 if the system never runs, which fails the final check.
    float seen_in_first_update = 0.0f;
    app.add_systems(Stage::Startup, [](Commands c) {
        c.spawn(Collider::box({0.2f, 3.0f, 3.0f}), RigidBody::Static, Transform::from_xyz(5, 1, 0));
    });
    app.add_systems(Stage::Update, [&](MoveAndSlide slide, Local<bool> done) {
        if (!*done) {
            *done = true;
            seen_in_first_update =
                slide
                    .move_and_slide(Collider::capsule(0.3f, 0.0f), {0, 1, 0}, glm::quat(1, 0, 0, 0),
                                    {10, 0, 0}, 1.0f, SlideSettings{}, QueryFilter{},
                                    accept_every_hit)
                    .position.x;
        }
    });
    app.update();
    EXPECT_NEAR(seen_in_first_update, 4.59f, 2e-3f);
}

} // namespace
