#pragma once
// What a PhysicsWorld holds (engine-internal: includes Bullet's tree).

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <unordered_map>
#include <vector>

#include "engine/ecs/entity.hpp"
#include "engine/physics/aabb_tree.hpp"
#include "engine/physics/components.hpp"

namespace engine::detail {

struct Body {
    Entity entity;
    Collider collider;
    CollisionLayers layers;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Aabb aabb;                     // exact bounds of the posed collider
    btDbvtNode* leaf = nullptr;    // kinematic bodies: their leaf in the kinematic tree
};

/// Where a body lives: which array, which slot.
struct BodySlot {
    RigidBody kind = RigidBody::Static;
    std::uint32_t index = 0;
};

struct PhysicsWorldData {
    PhysicsWorldData() = default;
    PhysicsWorldData(const PhysicsWorldData&) = delete;
    PhysicsWorldData& operator=(const PhysicsWorldData&) = delete;
    ~PhysicsWorldData();

    std::unordered_map<Entity, BodySlot> slots;

    // Static bodies, densely packed; static_boxes[i] is static_bodies[i].aabb, kept apart so the
    // tree builds from one contiguous array. The tree indexes both and is stale until the next
    // flush whenever static_dirty is set.
    std::vector<Body> static_bodies;
    std::vector<Aabb> static_boxes;
    AabbTree static_tree;
    bool static_dirty = false;

    // Kinematic bodies, densely packed; each leaf's dataAsInt is the body's index here. The leaves
    // hold fattened boxes, so a body that moves a little does not touch the tree.
    std::vector<Body> kinematic_bodies;
    btDbvt kinematic_tree;
};

inline btDbvtVolume volume_of(const Aabb& box) {
    return btDbvtVolume::FromMM(btVector3(box.min.x, box.min.y, box.min.z),
                                btVector3(box.max.x, box.max.y, box.max.z));
}

/// Exact bounds of `collider` posed at `position`, `rotation`.
Aabb bounds_of(const Collider& collider, glm::vec3 position, glm::quat rotation);

} // namespace engine::detail
