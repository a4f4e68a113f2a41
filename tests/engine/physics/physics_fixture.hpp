#pragma once
// A small world of boxes for the physics tests, and a mover that steps through it one fixed frame
// at a time the way the game's movers do: query, then take the returned position.

#include "engine/physics/physics_world.hpp"
#include "test_frame.hpp"

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

namespace engine::test {

inline const Collider capsule = Collider::capsule(0.3f, 1.1f); // 1.7 tall, half height 0.85
inline const Collider cylinder = Collider::cylinder(0.2f, 2.0f);
inline constexpr float skin = 0.01f;
inline const glm::quat identity{1.0f, 0.0f, 0.0f, 0.0f};

/// The floor's top face is at y = 0.05; a capsule standing on it has its centre at y = 0.9.
inline constexpr float floor_top = 0.05f;
inline constexpr float capsule_standing_y = floor_top + 0.85f;

class PhysicsTest : public ::testing::Test {
  protected:
    Entity next_entity() { return Entity{next_index_++, 1}; }

    Entity add_box(glm::vec3 full_size, glm::vec3 center, glm::quat rotation = identity,
                   CollisionLayers layers = {}) {
        const Entity entity = next_entity();
        world.add(entity, Collider::box(full_size), RigidBody::Static, layers, center, rotation);
        return entity;
    }
    /// A floor slab 40 x 0.1 x 40 with its top at floor_top.
    Entity add_floor() { return add_box({40.0f, 0.1f, 40.0f}, {0.0f, 0.0f, 0.0f}); }

    Entity add_kinematic(const Collider& collider, glm::vec3 position,
                         CollisionLayers layers = {}) {
        const Entity entity = next_entity();
        world.add(entity, collider, RigidBody::Kinematic, layers, position, identity);
        return entity;
    }

    SlideResult step(const Collider& shape, glm::vec3 position, glm::vec3 velocity, float dt,
                     const QueryFilter& filter = {}) {
        world.flush();
        return world.move_and_slide(shape, position, identity, velocity, dt, settings, filter,
                                    accept_every_hit);
    }

    /// Steps `frames` frames at a constant velocity and returns where the shape ends.
    glm::vec3 walk(const Collider& shape, glm::vec3 position, glm::vec3 velocity, float dt,
                   int frames, const QueryFilter& filter = {}) {
        for (int i = 0; i < frames; ++i) {
            position = step(shape, position, velocity, dt, filter).position;
        }
        return position;
    }

    PhysicsWorld world;
    SlideSettings settings;

  private:
    std::uint32_t next_index_ = 0;
};

} // namespace engine::test
