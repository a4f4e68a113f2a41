#pragma once
// Collision components: what an entity collides as and how its collider may move. Nothing is
// simulated: there is no gravity, no force and no contact response; bodies move only when the game
// sets their pose. Shapes are centred on the entity's origin and posed by its translation and
// rotation (scale is not applied); lengths are world units.

#include <cstdint>
#include <glm/glm.hpp>

namespace engine {

/// How a collider's body moves.
enum class RigidBody : std::uint8_t {
    Static,    // placed once and rarely changed: kept in a structure rebuilt in bulk
    Kinematic, // moved by the game every frame or so: kept in a structure updated in place
};

/// A convex collision shape. Its sizes are exact in every query: no margin is added to it and no
/// edge is rounded off (a capsule of radius 0.3 collides at 0.3, a box 0.1 thick is 0.1 thick).
/// Use the factories; a box reads `half_extents`, a capsule and a cylinder `radius` and
/// `half_height`.
struct Collider {
    enum class Shape : std::uint8_t { Box, Capsule, Cylinder };

    Shape shape = Shape::Box;
    glm::vec3 half_extents{0.5f}; // box: half the edge lengths along local X, Y, Z
    float radius = 0.0f;          // capsule and cylinder
    float half_height = 0.0f;     // capsule: half the segment length; cylinder: half the height

    /// A box from its full edge lengths along local X, Y and Z.
    [[nodiscard]] static Collider box(glm::vec3 full_size) {
        return {Shape::Box, full_size * 0.5f, 0.0f, 0.0f};
    }
    /// A capsule whose segment of `segment_length` runs along local Y, centred on the origin;
    /// its full height is segment_length + 2 radius.
    [[nodiscard]] static Collider capsule(float radius, float segment_length) {
        return {Shape::Capsule, glm::vec3{0.0f}, radius, segment_length * 0.5f};
    }
    /// A cylinder of full `height` along local Y, centred on the origin.
    [[nodiscard]] static Collider cylinder(float radius, float height) {
        return {Shape::Cylinder, glm::vec3{0.0f}, radius, height * 0.5f};
    }
};

/// Marker: the game moves this kinematic body itself, so the physics layer never integrates its
/// position. This layer integrates nothing anyway; the marker is kept as the game's statement.
struct ManualPositionIntegration {};

/// Collision layers as a bit set: a query's filter mask is tested against `memberships`.
struct CollisionLayers {
    std::uint32_t memberships = ~0u;
};

} // namespace engine
