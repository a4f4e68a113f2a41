#include "engine/physics/narrow_phase.hpp"

#include <BulletCollision/NarrowPhaseCollision/btContinuousConvexCollision.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <algorithm>
#include <cmath>
#include <type_traits>

namespace engine::detail {

namespace {

// A side-capsule contact whose normal leans along the axis by at most this (as a sine) is taken
// for a side contact: it may then lie beyond the rim by at most this times the radius.
constexpr float side_tolerance = 1e-4f;

using ShapeStorage = std::variant<btBoxShape, btCapsuleShape, btCylinderShape>;

// Built in place: a default alternative replaced by the right one would construct two shapes.
ShapeStorage make_storage(const Collider& collider) {
    switch (collider.shape) {
    case Collider::Shape::Capsule:
        return ShapeStorage(std::in_place_type<btCapsuleShape>, collider.radius,
                            2.0f * collider.half_height);
    case Collider::Shape::Cylinder:
        return ShapeStorage(std::in_place_type<btCylinderShape>,
                            btVector3(collider.radius, collider.half_height, collider.radius));
    case Collider::Shape::Box:
        break;
    }
    return ShapeStorage(std::in_place_type<btBoxShape>, to_bullet(collider.half_extents));
}

btConvexShape* exact_shape(ShapeStorage& storage) {
    return std::visit(
        [](auto& shape) -> btConvexShape* {
            // A capsule's margin is its radius, exact by construction; boxes and cylinders would
            // have their edges rounded by theirs.
            if constexpr (!std::is_same_v<std::remove_cvref_t<decltype(shape)>, btCapsuleShape>) {
                shape.setMargin(0.0f);
            }
            return &shape;
        },
        storage);
}

/// How far `a` and `b` overlap along the world direction `axis`: the shorter way to part them by
/// moving along it, negative when they are apart along it.
float overlap_along(const btConvexShape& a, const btTransform& a_pose, const btConvexShape& b,
                    const btTransform& b_pose, const btVector3& axis) {
    // v * basis is the direction in the shape's own frame.
    const auto reach = [](const btConvexShape& shape, const btTransform& pose, const btVector3& d) {
        return (pose * shape.localGetSupportingVertex(d * pose.getBasis())).dot(d);
    };
    const float a_high = reach(a, a_pose, axis);
    const float a_low = -reach(a, a_pose, -axis);
    const float b_high = reach(b, b_pose, axis);
    const float b_low = -reach(b, b_pose, -axis);
    return std::min(a_high - b_low, b_high - a_low);
}

} // namespace

BulletShape::BulletShape(const Collider& collider)
    : storage_(make_storage(collider)), shape_(exact_shape(storage_)) {
    if (collider.shape == Collider::Shape::Cylinder) {
        side_.emplace(collider.radius, 2.0f * collider.half_height);
    }
}

bool BulletShape::side_holds(const btTransform& pose, const btVector3& normal) const {
    return !side_ || std::abs(pose.getBasis().getColumn(1).dot(normal)) <= side_tolerance;
}

NarrowPhase::NarrowPhase() {
    // By default the simplex solver takes support points within 1 cm of each other for one, which
    // stops GJK early on curved shapes; a capsule against a box edge then comes out 0.2 degrees
    // off. Only truly equal points should count as one.
    simplex_.setEqualVertexThreshold(0.0f);
}

std::optional<Contact> NarrowPhase::contact(const BulletShape& shape, const btTransform& pose,
                                            const BulletShape& obstacle,
                                            const btTransform& obstacle_pose) {
    if (shape.has_side() || obstacle.has_side()) {
        const auto on_side = contact(shape.side(), pose, obstacle.side(), obstacle_pose);
        if (!on_side) {
            return std::nullopt;
        }
        const btVector3 normal = to_bullet(on_side->normal);
        if (shape.side_holds(pose, normal) && obstacle.side_holds(obstacle_pose, normal) &&
            !shallower_along_axes(shape, pose, obstacle, obstacle_pose, -on_side->distance)) {
            return on_side;
        }
    }
    return contact(shape.exact(), pose, obstacle.exact(), obstacle_pose);
}

bool NarrowPhase::shallower_along_axes(const BulletShape& shape, const btTransform& pose,
                                       const BulletShape& obstacle,
                                       const btTransform& obstacle_pose, float depth) {
    if (depth <= 0.0f) {
        return false; // apart: the closest points of the side capsules are the cylinders' own
    }
    const auto shallower = [&](const BulletShape& cylinder, const btTransform& cylinder_pose) {
        return cylinder.has_side() &&
               overlap_along(shape.exact(), pose, obstacle.exact(), obstacle_pose,
                             cylinder_pose.getBasis().getColumn(1)) < depth;
    };
    return shallower(shape, pose) || shallower(obstacle, obstacle_pose);
}

std::optional<SweepHit> NarrowPhase::sweep(const BulletShape& shape, const btTransform& from,
                                           const btTransform& to, const BulletShape& obstacle,
                                           const btTransform& obstacle_pose) {
    if (shape.has_side() || obstacle.has_side()) {
        // The side capsules enclose their cylinders: where they never touch, nor do the cylinders.
        const auto on_side = sweep(shape.side(), from, to, obstacle.side(), obstacle_pose);
        if (!on_side) {
            return std::nullopt;
        }
        const btVector3 normal = to_bullet(on_side->normal);
        if (shape.side_holds(from, normal) && obstacle.side_holds(obstacle_pose, normal)) {
            return on_side;
        }
    }
    return sweep(shape.exact(), from, to, obstacle.exact(), obstacle_pose);
}

std::optional<Contact> NarrowPhase::contact(const btConvexShape& shape, const btTransform& pose,
                                            const btConvexShape& obstacle,
                                            const btTransform& obstacle_pose) {
    btGjkPairDetector detector(&shape, &obstacle, &simplex_, &depth_solver_);
    btGjkPairDetector::ClosestPointInput input;
    input.m_transformA = pose;
    input.m_transformB = obstacle_pose;
    btPointCollector closest;
    detector.getClosestPoints(input, closest, nullptr);
    // A degenerate simplex can leave no normal; such a contact cannot be pushed out of.
    if (!closest.m_hasResult || closest.m_normalOnBInWorld.length2() < 1e-8f) {
        return std::nullopt;
    }
    return Contact{to_glm(closest.m_normalOnBInWorld.normalized()), to_glm(closest.m_pointInWorld),
                   closest.m_distance};
}

std::optional<SweepHit> NarrowPhase::sweep(const btConvexShape& shape, const btTransform& from,
                                           const btTransform& to, const btConvexShape& obstacle,
                                           const btTransform& obstacle_pose) {
    btContinuousConvexCollision caster(&shape, &obstacle, &simplex_, &depth_solver_);
    btConvexCast::CastResult result;
    if (!caster.calcTimeOfImpact(from, to, obstacle_pose, obstacle_pose, result)) {
        return std::nullopt;
    }
    if (result.m_normal.length2() < 1e-8f) {
        return std::nullopt;
    }
    return SweepHit{result.m_fraction, to_glm(result.m_normal.normalized()),
                    to_glm(result.m_hitPoint)};
}

} // namespace engine::detail
