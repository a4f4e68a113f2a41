#pragma once
// Exact closed-form contacts and sweeps for upright shapes (engine-internal). The game's movers
// are upright cylinders and capsules and its level is axis-aligned boxes; each of these is an
// upright core, a set in the ground plane (a rectangle, a disc, or a point) times an interval of
// heights, swept by a ball (a capsule's radius; none for the others). Two such shapes meet where
// the mover's offset lies in the Minkowski difference of the two, which is again a plane set
// times an interval, swept by a ball: distances come from the plane part and the heights apart,
// and a sweep is a ray against that set, cast in double precision from the mover's start.
//
// The pairs whose difference is a rounded rectangle or a disc times an interval (no ball), or a
// rectangle times an interval swept by a ball (a rounded box; a capsule is one with a zero
// rectangle) are covered. A cylinder against a capsule is not: its difference has a torus round
// its rims, and Bullet's narrow phase keeps that pair, and every shape that is not upright.

#include "engine/physics/components.hpp"

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>

namespace engine::detail {

/// Closest points of a shape and an obstacle.
struct Contact {
    glm::vec3 normal{0.0f}; // unit, from the obstacle towards the shape
    glm::vec3 point{0.0f};  // on the obstacle
    float distance = 0.0f;  // negative: overlap depth
};

/// First touch of a shape moving in a straight line against a still obstacle.
struct SweepHit {
    float fraction = 1.0f;  // of the motion travelled at the touch
    glm::vec3 normal{0.0f}; // unit, from the obstacle towards the shape
    glm::vec3 point{0.0f};  // on the obstacle
};

/// A posed collider as an upright core swept by a ball.
struct UprightShape {
    glm::vec2 center{0.0f}; // of the plane set, world X and Z
    glm::vec2 half{0.0f};   // the plane set's rectangle: half extents along X and Z
    float radius = 0.0f;    // the plane set's disc round that rectangle (a box has none)
    float low = 0.0f;       // the core's heights, world Y
    float high = 0.0f;
    float rounding = 0.0f; // the ball's radius
};

/// The collider posed at `position`, `rotation` as an upright shape, or nothing when it is not
/// one: a box turned other than by quarter turns, a cylinder or capsule whose axis is not
/// vertical.
[[nodiscard]] std::optional<UprightShape> upright_shape(const Collider& collider,
                                                        glm::vec3 position, glm::quat rotation);

/// True when upright_contact and upright_sweep handle the pair exactly.
[[nodiscard]] bool upright_pair_covered(const UprightShape& shape, const UprightShape& obstacle);

/// Closest points, or the way out of an overlap (the shortest), of the pair. Precondition:
/// upright_pair_covered.
[[nodiscard]] Contact upright_contact(const UprightShape& shape, const UprightShape& obstacle);

/// The first touch of `shape` moved by `motion` against the still `obstacle`, as Bullet's
/// conservative advancement reports it: a shape that starts touching or overlapping hits at
/// fraction 0 if the motion leads into the contact's normal and not at all otherwise.
/// Precondition: upright_pair_covered.
[[nodiscard]] std::optional<SweepHit> upright_sweep(const UprightShape& shape, glm::vec3 motion,
                                                    const UprightShape& obstacle);

} // namespace engine::detail
