#include "engine/physics/physics_world.hpp"

#include "engine/core/check.hpp"
#include "engine/physics/physics_world_data.hpp"

#include <cmath>
#include <span>
#include <vector>

namespace engine {

namespace detail {

namespace {

// The kinematic tree holds bounds this much larger than their bodies on every side, so a body
// moving a few hundredths of a unit per frame turns loose only every few frames.
constexpr float kinematic_fattening = 0.25f;
// The kinematic tree is built again once more than this share of the bodies (and at least
// loose_floor) are loose or holes: a query scans the loose ones one by one.
constexpr std::size_t loose_share = 8; // one in eight
constexpr std::size_t loose_floor = 32;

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
               {},
               false};
    if (body == RigidBody::Static) {
        d.slots.insert(entity, BodySlot{body, static_cast<std::uint32_t>(d.static_bodies.size())});
        d.static_boxes.push_back(added.aabb);
        d.static_bodies.push_back(added);
        d.static_dirty = true;
        return;
    }
    // Loose until the next build of the tree; a hole that was loose is listed already.
    added.loose = true;
    std::uint32_t index;
    if (!d.kinematic_holes.empty()) {
        index = d.kinematic_holes.back();
        d.kinematic_holes.pop_back();
        const bool listed = d.kinematic_bodies[index].loose;
        d.kinematic_bodies[index] = added;
        if (!listed) {
            d.kinematic_loose.push_back(index);
        }
    } else {
        index = static_cast<std::uint32_t>(d.kinematic_bodies.size());
        d.kinematic_bodies.push_back(added);
        d.kinematic_loose.push_back(index);
    }
    d.slots.insert(entity, BodySlot{body, index});
}

void PhysicsWorld::reserve(std::size_t count) {
    auto& d = *data_;
    d.static_bodies.reserve(count);
    d.static_boxes.reserve(count);
    d.kinematic_bodies.reserve(count);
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
    if (!body.loose && !body.fat.contains(body.aabb)) {
        body.loose = true;
        d.kinematic_loose.push_back(slot.index);
    }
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
    // A hole: the tree and the loose list may still name its place, and both skip a null entity.
    d.kinematic_bodies[slot.index].entity = null_entity;
    d.kinematic_holes.push_back(slot.index);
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
        // Permuted in place, one cycle at a time: a level's 20,000 bodies are 2.5 MB that a
        // fresh array would take from the system and fault in anew at every rebuild.
        std::vector<std::uint32_t> from(order.begin(), order.end()); // place i takes body from[i]
        std::vector<Body>& bodies = d.static_bodies;
        for (std::uint32_t start = 0; start < from.size(); ++start) {
            if (from[start] == start) {
                continue;
            }
            const Body first = bodies[start];
            std::uint32_t at = start;
            while (from[at] != start) {
                const std::uint32_t next = from[at];
                bodies[at] = bodies[next];
                from[at] = at;
                at = next;
            }
            bodies[at] = first;
            from[at] = at;
        }
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            d.slots.find(bodies[i].entity)->index = static_cast<std::uint32_t>(i);
        }
        for (std::size_t i = 0; i < d.static_bodies.size(); ++i) {
            d.static_boxes[i] = d.static_bodies[i].aabb;
        }
        d.static_tree.renumber_by_leaf_order();
        d.static_dirty = false;
    }
    const std::size_t stale = d.kinematic_loose.size() + d.kinematic_holes.size();
    if (stale > detail::loose_floor && stale * detail::loose_share > d.kinematic_bodies.size()) {
        // Pack out the holes, then hold every body's bounds, fattened, in a new tree.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < d.kinematic_bodies.size(); ++i) {
            Body& body = d.kinematic_bodies[i];
            if (body.entity.is_null()) {
                continue;
            }
            if (kept != i) {
                d.kinematic_bodies[kept] = body;
                d.slots.find(body.entity)->index = static_cast<std::uint32_t>(kept);
            }
            ++kept;
        }
        d.kinematic_bodies.resize(kept);
        d.kinematic_fat.resize(kept);
        for (std::size_t i = 0; i < kept; ++i) {
            Body& body = d.kinematic_bodies[i];
            body.fat = body.aabb.expanded(detail::kinematic_fattening);
            body.loose = false;
            d.kinematic_fat[i] = body.fat;
        }
        d.kinematic_tree.build(d.kinematic_fat);
        d.kinematic_loose.clear();
        d.kinematic_holes.clear();
    }
}

bool PhysicsWorld::is_flushed() const {
    return !data_->static_dirty;
}

} // namespace engine
