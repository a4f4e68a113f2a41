/*
 * Checks the two-entity player rig that spawn_camera builds: a colliding body, and a camera that
 * hangs from it as a child so that it ends up at the requested eye point. One test spawns the rig
 * from a startup system, the others through the fixture's spawn_rig(). Each then calls settle(),
 * because the camera's world position exists only after a frame has combined the two transforms.
 */
#include "engine/ecs/hierarchy.hpp"
#include "engine/ecs/query.hpp"
#include "engine/physics/components.hpp"
#include "engine/render/components.hpp"
#include "src/player/play_fixture.hpp"

namespace vennaroth::test {
namespace {

void spawn_start_rig(engine::Commands commands) {
    spawn_camera(commands, {0.0f, 1.6f, 0.0f});
}

class PlayerRig : public PlayFixture {};

TEST_F(PlayerRig, StartUpSpawnsOneBodyWithItsCameraAtTheEye) {
    // Has to be registered before settle(), which runs this app's first update and with it the
    // startup stage.
    app.add_systems(engine::Stage::Startup, spawn_start_rig);
    settle();

    const auto& bodies = world().storage<PlayerBody>().entities();
    const auto& cameras = world().storage<PlayerCamera>().entities();
    ASSERT_EQ(bodies.size(), 1u);
    ASSERT_EQ(cameras.size(), 1u);
    const engine::Entity body = bodies[0];
    const engine::Entity camera = cameras[0];

    const engine::ChildOf* parent = world().get<engine::ChildOf>(camera);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->parent, body);
    const engine::Children* children = world().get<engine::Children>(body);
    ASSERT_NE(children, nullptr);
    EXPECT_EQ(children->entities, std::vector<engine::Entity>{camera});
    EXPECT_EQ(world().get<engine::ChildOf>(body), nullptr);

    const engine::Transform& b = transform(body);
    // The body's centre is 0.75 below the eye: 1.6 - 0.75 = 0.85. The camera's local offset of
    // 0.75 makes up the difference.
    EXPECT_EQ(b.translation, glm::vec3(0.0f, 0.85f, 0.0f));
    EXPECT_EQ(b.rotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(b.scale, glm::vec3(1.0f));
    EXPECT_EQ(transform(camera).translation, glm::vec3(0.0f, 0.75f, 0.0f));
    EXPECT_EQ(world().get<PlayerCamera>(camera)->pitch, 0.0f);

    const engine::GlobalTransform* eye = world().get<engine::GlobalTransform>(camera);
    ASSERT_NE(eye, nullptr);
    EXPECT_NEAR(eye->translation().x, 0.0f, 1e-6f);
    EXPECT_NEAR(eye->translation().y, 1.6f, 1e-6f);
    EXPECT_NEAR(eye->translation().z, 0.0f, 1e-6f);
}

TEST_F(PlayerRig, BodyIsAKinematicCapsuleTheGameMovesItself) {
    const engine::Entity body = spawn_rig({0.0f, 1.6f, 0.0f});
    settle();

    ASSERT_NE(world().get<engine::RigidBody>(body), nullptr);
    EXPECT_EQ(*world().get<engine::RigidBody>(body), engine::RigidBody::Kinematic);
    EXPECT_TRUE(world().has<engine::ManualPositionIntegration>(body));
    const engine::Collider* capsule = world().get<engine::Collider>(body);
    ASSERT_NE(capsule, nullptr);
    EXPECT_EQ(capsule->shape, engine::Collider::Shape::Capsule);
    EXPECT_EQ(capsule->radius, 0.3f);
    // half_height leaves out the round caps, so the capsule is 2 x (0.55 + 0.3) = 1.7 tall.
    EXPECT_EQ(capsule->half_height, 0.55f);
    // Its lowest point is on the ground: 0.85 - 0.55 - 0.3.
    EXPECT_NEAR(transform(body).translation.y - capsule->half_height - capsule->radius, 0.0f,
                1e-6f);

    // Only the body collides; the camera just looks.
    const engine::Entity camera = world().storage<PlayerCamera>().entities().at(0);
    EXPECT_TRUE(world().has<engine::Camera3d>(camera));
    EXPECT_FALSE(world().has<engine::Collider>(camera));
    EXPECT_FALSE(world().has<engine::RigidBody>(camera));
}

TEST_F(PlayerRig, CameraStandsAtAnyEyeItIsGiven) {
    const glm::vec3 eyes[] = {{12.5f, 1.6f, -3.25f}, {-40.0f, 7.0f, 81.0f}};
    for (const glm::vec3& eye : eyes) {
        // The rig of the first pass is still in the world during the second, so the camera is
        // found through this body's children, not as the first PlayerCamera in storage.
        const engine::Entity body = spawn_rig(eye);
        settle();
        EXPECT_EQ(transform(body).translation, glm::vec3(eye.x, eye.y - 0.75f, eye.z));
        const engine::Entity camera = world().get<engine::Children>(body)->entities.at(0);
        const glm::vec3 seen = world().get<engine::GlobalTransform>(camera)->translation();
        // Near 81 neighbouring floats are about 0.0000076 apart, so the tolerance allows little
        // more than one rounding step.
        EXPECT_NEAR(glm::distance(seen, eye), 0.0f, 1e-5f) << eye.x;
    }
}

} // namespace
} // namespace vennaroth::test
