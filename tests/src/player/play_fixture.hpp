#pragma once
// A headless world with the physics layer and the movers chained as in play, stepped one frame at a
// time at a fixed time step. Shared by the player and pursuit tests.

#include "engine/app/app.hpp"
#include "engine/headless_plugins.hpp"
#include "engine/physics/components.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/transform/transform.hpp"
#include "player/camera.hpp"
#include "player/look.hpp"
#include "player/movement.hpp"
#include "test_frame.hpp"
#include "wendrils/wendrils.hpp"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>
#include <vector>

namespace vennaroth::test {

class PlayFixture : public ::testing::Test {
  protected:
    PlayFixture() {
        app.add_plugins(engine::HeadlessPlugins{}, engine::PhysicsPlugins{});
        app.insert_resource(MouseSensitivity{});
        app.insert_resource(PlayerSpeed{});
        app.insert_resource(WendrilSpeed{});
        app.add_systems(engine::Stage::Update,
                        engine::chain(mouse_look, player_movement, wendril_movement));
    }

    engine::World& world() { return app.world(); }

    /// Runs one frame of `dt` seconds.
    void step(float dt = frame) {
        world().resource<engine::Time>().delta_seconds = dt;
        app.update();
    }
    /// Runs a frame that moves nothing, so what was spawned is in the collision world and has its
    /// world transform.
    void settle() { step(0.0f); }
    void hold(std::initializer_list<engine::KeyCode> keys) {
        for (engine::KeyCode k : keys) {
            world().resource<engine::Keyboard>().press(k);
        }
    }
    void release_all() { world().resource<engine::Keyboard>().release_all(); }
    void move_mouse(float dx, float dy) {
        world().resource<engine::Events<engine::MouseMotion>>().send({{dx, dy}});
    }

    /// Spawns the player's rig with the game's own function; returns the new body.
    engine::Entity spawn_rig(glm::vec3 eye) {
        return spawn_one<PlayerBody>(
            [eye](engine::Commands commands) { spawn_camera(commands, eye); });
    }
    std::vector<engine::Entity> bodies() { return world().storage<PlayerBody>().entities(); }

    /// Spawns a Wendril with the level's own function, its centre at `position` (so standing on a
    /// floor 1.0 below it); returns the new Wendril.
    engine::Entity spawn_wendril_at(glm::vec3 position) {
        return spawn_one<Wendril>([position](
                                      engine::Commands commands,
                                      engine::ResMut<engine::Assets<engine::Mesh>> meshes,
                                      engine::ResMut<engine::Assets<engine::StandardMaterial>>
                                          materials) {
            spawn_wendril(commands, *meshes, *materials, position - glm::vec3{0.0f, 1.0f, 0.0f});
        });
    }
    engine::Entity spawn_wall(glm::vec3 center, glm::vec3 size) {
        return world().spawn(engine::RigidBody::Static, engine::Collider::box(/*full_size=*/size),
                             engine::Transform::from_translation(center));
    }
    /// The floor of the centre room: its top at 0.05, where the spawned capsule's bottom is 0.0.
    engine::Entity spawn_floor() { return spawn_wall({0.0f, 0.0f, 0.0f}, {9.0f, 0.1f, 9.0f}); }

    engine::Transform& transform(engine::Entity e) { return *world().get<engine::Transform>(e); }
    engine::Tick changed_tick(engine::Entity e) {
        auto& storage = world().storage<engine::Transform>();
        return storage.changed_tick(storage.slot(e));
    }

    engine::App app;

  private:
    /// Runs `spawner` once as a system and returns the one entity marked `Marker` that it added.
    template <typename Marker, typename F>
    engine::Entity spawn_one(F spawner) {
        const std::vector<engine::Entity> before = world().storage<Marker>().entities();
        engine::make_system(std::move(spawner)).run(world());
        for (engine::Entity e : world().storage<Marker>().entities()) {
            if (std::find(before.begin(), before.end(), e) == before.end()) {
                return e;
            }
        }
        ADD_FAILURE() << "the spawner added nothing";
        return engine::null_entity;
    }
};

/// A turn about world +Y by `radians` (right-hand rule: negative turns right).
inline glm::quat yaw(float radians) {
    return glm::angleAxis(radians, glm::vec3(0.0f, 1.0f, 0.0f));
}

/// Component-wise closeness of two rotations (both as the product of turns gives them, no sign
/// flip).
inline ::testing::AssertionResult rotation_near(glm::quat actual, glm::quat expected,
                                                float tolerance) {
    const glm::vec4 d = glm::abs(glm::vec4(actual.x, actual.y, actual.z, actual.w) -
                                 glm::vec4(expected.x, expected.y, expected.z, expected.w));
    if (d.x <= tolerance && d.y <= tolerance && d.z <= tolerance && d.w <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "rotation (" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w
           << ") is not within " << tolerance << " of (" << expected.x << ", " << expected.y << ", "
           << expected.z << ", " << expected.w << ")";
}

inline float horizontal_distance(glm::vec3 a, glm::vec3 b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

} // namespace vennaroth::test
