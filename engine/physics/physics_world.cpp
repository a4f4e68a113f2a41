#include "engine/physics/physics_world.hpp"

#include "engine/core/check.hpp"
#include "engine/physics/physics_world_data.hpp"

#include <cmath>
#include <span>
#include <vector>

namespace engine {

namespace detail {

namespace {

// Kinematic leaves are this much larger than their bodies on every side, so a body moving a few
// hundredths of a unit per frame re-inserts its leaf only every few frames.
constexpr float kinematic_fattening = 0.1f;

bool has_valid_sizes(const Collider& collider) {
    const auto positive = [](float v) { return std::isfinite(v) && v > 0.0f; };
    switch (collider.shape) {
    case Collider::Shape::Box:
        return positive(collider.half_extents.x) && positive(collider.half_extents.y) &&
               positive(collider.half_extents.z);
    case Collider::Shape::Capsule:
        return positive(collider.radius) && std::isfinite(collider.half_height) &&
               collider.half_height >= 0.0f;
    case Collider::Shape::Cylinder:
        return positive(collider.radius) && positive(collider.half_height);
    }
    return false;
}

bool is_unit(glm::quat q) {
    return std::abs(glm::dot(q, q) - 1.0f) < 1e-4f;
}

} // namespace

PhysicsWorldData::~PhysicsWorldData() = default;

Aabb bounds_of(const Collider& collider, glm::vec3 position, glm::quat rotation) {
    const glm::mat3 basis = glm::mat3_cast(rotation); // basis[j]: local axis j in the world
    glm::vec3 half{0.0f};
    switch (collider.shape) {
    case Collider::Shape::Box:
        half = glm::abs(basis[0]) * collider.half_extents.x +
               glm::abs(basis[1]) * collider.half_extents.y +
               glm::abs(basis[2]) * collider.half_extents.z;
        break;
    case Collider::Shape::Capsule:
        half = glm::abs(basis[1]) * collider.half_height + glm::vec3(collider.radius);
        break;
    case Collider::Shape::Cylinder: {
        // A disc of radius r with unit normal a reaches r sqrt(1 - a_i^2) along axis i.
        const glm::vec3 axis = basis[1];
        const glm::vec3 disc = glm::sqrt(glm::max(glm::vec3(1.0f) - axis * axis, glm::vec3(0.0f)));
        half = glm::abs(axis) * collider.half_height + disc * collider.radius;
        break;
    }
    }
    return {position - half, position + half};
}

} // namespace detail

using detail::Body;
using detail::BodySlot;

PhysicsWorld::PhysicsWorld() : data_(std::make_unique<detail::PhysicsWorldData>()) {}
PhysicsWorld::~PhysicsWorld() = default;
PhysicsWorld::PhysicsWorld(PhysicsWorld&&) noexcept = default;
PhysicsWorld& PhysicsWorld::operator=(PhysicsWorld&&) noexcept = default;

void PhysicsWorld::add(Entity entity, const Collider& collider, RigidBody body,
                       CollisionLayers layers, glm::vec3 position, glm::quat rotation) {
    ENGINE_CHECK(data_->slots.is_free(entity.index),
                 "PhysicsWorld::add: the entity, or a stale id of its index, has a collider");
    ENGINE_CHECK(detail::has_valid_sizes(collider),
                 "PhysicsWorld::add: collider sizes must be > 0");
    ENGINE_CHECK(detail::is_unit(rotation),
                 "PhysicsWorld::add: rotation must be a unit quaternion");
    auto& d = *data_;
    Body added{detail::bounds_of(collider, position, rotation),
               entity,
               layers,
               collider,
               position,
               rotation,
               nullptr};
    if (body == RigidBody::Static) {
        d.slots.insert(entity, BodySlot{body, static_cast<std::uint32_t>(d.static_bodies.size())});
        d.static_boxes.push_back(added.aabb);
        d.static_bodies.push_back(added);
        d.static_dirty = true;
        return;
    }
    const auto index = static_cast<std::uint32_t>(d.kinematic_bodies.size());
    btDbvtVolume volume = detail::volume_of(added.aabb);
    volume.Expand(btVector3(detail::kinematic_fattening, detail::kinematic_fattening,
                            detail::kinematic_fattening));
    added.leaf = d.kinematic_tree.insert(volume, nullptr);
    added.leaf->dataAsInt = static_cast<int>(index);
    d.slots.insert(entity, BodySlot{body, index});
    d.kinematic_bodies.push_back(added);
}

void PhysicsWorld::set_pose(Entity entity, glm::vec3 position, glm::quat rotation) {
    auto& d = *data_;
    const BodySlot* found = d.slots.find(entity);
    ENGINE_CHECK(found != nullptr, "PhysicsWorld::set_pose: the entity has no collider");
    ENGINE_CHECK(detail::is_unit(rotation),
                 "PhysicsWorld::set_pose: rotation must be a unit quaternion");
    const BodySlot slot = *found;
    Body& body = slot.kind == RigidBody::Static ? d.static_bodies[slot.index]
                                                : d.kinematic_bodies[slot.index];
    body.position = position;
    body.rotation = rotation;
    body.aabb = detail::bounds_of(body.collider, position, rotation);
    if (slot.kind == RigidBody::Static) {
        d.static_boxes[slot.index] = body.aabb;
        d.static_dirty = true;
        return;
    }
    btDbvtVolume volume = detail::volume_of(body.aabb);
    d.kinematic_tree.update(body.leaf, volume, detail::kinematic_fattening);
}

void PhysicsWorld::remove(Entity entity) {
    auto& d = *data_;
    const BodySlot* found = d.slots.find(entity);
    ENGINE_CHECK(found != nullptr, "PhysicsWorld::remove: the entity has no collider");
    const BodySlot slot = *found;
    d.slots.erase(entity);
    // Fill the hole with the last body, so both arrays stay dense.
    if (slot.kind == RigidBody::Static) {
        if (slot.index + 1 != d.static_bodies.size()) {
            d.static_bodies[slot.index] = d.static_bodies.back();
            d.static_boxes[slot.index] = d.static_boxes.back();
            d.slots.find(d.static_bodies[slot.index].entity)->index = slot.index;
        }
        d.static_bodies.pop_back();
        d.static_boxes.pop_back();
        d.static_dirty = true;
        return;
    }
    d.kinematic_tree.remove(d.kinematic_bodies[slot.index].leaf);
    if (slot.index + 1 != d.kinematic_bodies.size()) {
        Body& moved = d.kinematic_bodies[slot.index];
        moved = d.kinematic_bodies.back();
        moved.leaf->dataAsInt = static_cast<int>(slot.index);
        d.slots.find(moved.entity)->index = slot.index;
    }
    d.kinematic_bodies.pop_back();
}

bool PhysicsWorld::contains(Entity entity) const {
    return data_->slots.find(entity) != nullptr;
}

std::size_t PhysicsWorld::size() const {
    return data_->slots.size();
}

void PhysicsWorld::flush() {
    auto& d = *data_;
    if (d.static_dirty) {
        d.static_tree.build(d.static_boxes);
        // Bodies in leaf order: the few that a query finds then share a cache line or two
        // instead of each costing a miss of its own.
        const std::span<const std::uint32_t> order = d.static_tree.leaf_order();
        std::vector<Body> bodies;
        bodies.reserve(order.size());
        for (const std::uint32_t index : order) {
            bodies.push_back(d.static_bodies[index]);
            d.slots.find(bodies.back().entity)->index =
                static_cast<std::uint32_t>(bodies.size() - 1);
        }
        d.static_bodies = std::move(bodies);
        for (std::size_t i = 0; i < d.static_bodies.size(); ++i) {
            d.static_boxes[i] = d.static_bodies[i].aabb;
        }
        d.static_tree.renumber_by_leaf_order();
        d.static_dirty = false;
    }
    if (!d.kinematic_bodies.empty()) {
        d.kinematic_tree.optimizeIncremental(1);
    }
}

bool PhysicsWorld::is_flushed() const {
    return !data_->static_dirty;
}

} // namespace engine
