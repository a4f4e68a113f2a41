#pragma once
// Bullet's narrow phase on our colliders (engine-internal: includes Bullet). Shapes are built on
// the stack per test, so the world stores no Bullet object per body. Every shape is exact: boxes
// and cylinders get a zero margin (Bullet would otherwise round their edges by it), and a capsule
// is its core segment with a margin equal to its radius, which is exact by construction.
//
// Bullet's GJK converges poorly on a cylinder's curved side: against a box's edge its normals come
// out several degrees off (up to 30 measured) and its distances millimetres off, enough to make a
// cylinder slide off an edge it meets square on. The side of a cylinder is also the side of the
// capsule with the same radius round the same axis segment, whose core is a segment that GJK
// handles exactly. So contacts are computed on that capsule first; one whose normal is square to
// the axis lies on the side (the capsule and the cylinder meet the obstacle there alike, and the
// cylinder, being inside the capsule, cannot meet it sooner), any other goes to the cylinder, and
// so does an overlap that is shallower along a cylinder's axis than the capsules' own depth (the
// capsule reaches beyond the cylinder's ends, so its shortest way out need not be the cylinder's).

#include "engine/physics/components.hpp"
#include "engine/physics/upright_casts.hpp"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <LinearMath/btTransform.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <variant>

namespace engine::detail {

inline btVector3 to_bullet(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
inline glm::vec3 to_glm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btTransform to_bullet(glm::vec3 position, glm::quat rotation) {
    return btTransform(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w),
                       to_bullet(position));
}

/// A collider as Bullet convex shapes, living as long as this object.
class BulletShape {
  public:
    explicit BulletShape(const Collider& collider);
    BulletShape(const BulletShape&) = delete;
    BulletShape& operator=(const BulletShape&) = delete;

    /// The shape itself.
    [[nodiscard]] const btConvexShape& exact() const { return *shape_; }
    /// The shape whose contacts are tried first: for a cylinder, the capsule sharing its side;
    /// for the others, the shape itself.
    [[nodiscard]] const btConvexShape& side() const { return side_ ? *side_ : *shape_; }
    /// True when a contact of the side shape posed by `pose`, with world unit normal `normal`, is
    /// also one of the exact shape: always but for a cylinder, whose side capsule differs from it
    /// only on its rounded ends, where the normals lean along the axis.
    [[nodiscard]] bool side_holds(const btTransform& pose, const btVector3& normal) const;
    [[nodiscard]] bool has_side() const { return side_.has_value(); }

  private:
    std::variant<btBoxShape, btCapsuleShape, btCylinderShape> storage_;
    const btConvexShape* shape_;
    std::optional<btCapsuleShape> side_;
};

/// GJK with EPA for depths, and conservative advancement over GJK for sweeps, sharing one simplex
/// solver. One per query; not shared between threads.
class NarrowPhase {
  public:
    NarrowPhase();

    [[nodiscard]] std::optional<Contact> contact(const BulletShape& shape, const btTransform& pose,
                                                 const BulletShape& obstacle,
                                                 const btTransform& obstacle_pose);
    [[nodiscard]] std::optional<SweepHit> sweep(const BulletShape& shape, const btTransform& from,
                                                const btTransform& to, const BulletShape& obstacle,
                                                const btTransform& obstacle_pose);

  private:
    /// True when a side-capsule overlap of `depth` is not the cylinders' way out: a side capsule
    /// reaches beyond its cylinder's ends, so where an obstacle meets a cylinder near an end (a
    /// floor it stands in, near a tile's edge) the capsule's shortest way out can be sideways while
    /// the cylinder's own is along its axis, by less.
    [[nodiscard]] static bool shallower_along_axes(const BulletShape& shape,
                                                   const btTransform& pose,
                                                   const BulletShape& obstacle,
                                                   const btTransform& obstacle_pose, float depth);
    std::optional<Contact> contact(const btConvexShape& shape, const btTransform& pose,
                                   const btConvexShape& obstacle, const btTransform& obstacle_pose);
    std::optional<SweepHit> sweep(const btConvexShape& shape, const btTransform& from,
                                  const btTransform& to, const btConvexShape& obstacle,
                                  const btTransform& obstacle_pose);

    btVoronoiSimplexSolver simplex_;
    btGjkEpaPenetrationDepthSolver depth_solver_;
};

} // namespace engine::detail
