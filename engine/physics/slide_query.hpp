#pragma once
// The settings, filter, hit hook and result of the move-and-slide query (PhysicsWorld::
// move_and_slide). Lengths are world units, times seconds, velocities world units per second.

#include "engine/core/check.hpp"
#include "engine/ecs/entity.hpp"
#include "engine/physics/function_ref.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace engine {

/// How one move-and-slide query moves its shape.
struct SlideSettings {
    // clang-format off
    std::uint32_t max_slide_iterations = 4;          // sweeps per query, each followed by a turn
    std::uint32_t max_depenetration_iterations = 16; // passes per push-out of overlaps
    float max_depenetration_error = 0.0001f;         // units: a push-out stops once the overlap
                                                     // left, summed over the contacts, is below this
    float penetration_rejection_threshold = 0.5f;    // units: deeper contacts are not pushed out of
    float skin_width = 0.01f;                        // units: gap left along a hit surface's normal
    std::vector<glm::vec3> planes;                   // unit normals of extra planes that the motion
                                                     // slides along as if touched (none)
    float plane_similarity_threshold = 0.99619466f;  // cosine, just under cos(5 degrees): a normal
                                                     // at least this close to a gathered one merges
    std::uint32_t max_planes = 20;                   // planes gathered per query, extra ones included
    // clang-format on
};

/// Which colliders a query meets: those whose memberships share a bit with `mask` and that are not
/// excluded (a mover excludes its own collider).
struct QueryFilter {
    static constexpr std::size_t max_excluded = 4;

    std::uint32_t mask = ~0u;
    std::array<Entity, max_excluded> excluded{};
    std::uint8_t excluded_count = 0;

    /// Every layer, one entity excluded.
    [[nodiscard]] static QueryFilter excluding(Entity entity) {
        QueryFilter filter;
        filter.exclude(entity);
        return filter;
    }
    /// Adds an excluded entity. Precondition: fewer than `max_excluded` are excluded already.
    QueryFilter& exclude(Entity entity) {
        ENGINE_CHECK(excluded_count < max_excluded, "QueryFilter excludes at most max_excluded");
        excluded[excluded_count++] = entity;
        return *this;
    }
    [[nodiscard]] bool excludes(Entity entity) const {
        for (std::size_t i = 0; i < excluded_count; ++i) {
            if (excluded[i] == entity) {
                return true;
            }
        }
        return false;
    }
    /// True for a collider of `entity` in the layers `memberships` that the query meets.
    [[nodiscard]] bool lets_through(Entity entity, std::uint32_t memberships) const {
        return (memberships & mask) != 0 && !excludes(entity);
    }
};

/// A collider that the query's shape reached: hit by a sweep, or overlapped when pushing out.
struct SlideHit {
    Entity entity;          // whose collider it is
    glm::vec3 point{0.0f};  // world point of contact, on the collider
    glm::vec3 normal{0.0f}; // world unit normal, from the collider towards the moving shape
    float distance = 0.0f;  // units travelled along the sweep before touching; for an overlap,
                            // minus its depth
};

/// Asked once per collider and query, when the shape first hits or overlaps it: true accepts it
/// (the motion stops at it and turns along it, an overlap is pushed out of), false passes through
/// it (the collider is ignored for the rest of the query). Only colliders that the filter lets
/// through are asked about.
using HitCallback = FunctionRef<bool(const SlideHit&)>;

/// The callback that accepts every hit.
inline bool accept_every_hit(const SlideHit& /*hit*/) {
    return true;
}

struct SlideResult {
    glm::vec3 position{0.0f}; // where the shape comes to rest
    glm::vec3 velocity{0.0f}; // units/s left after the last turn along the surfaces touched
};

} // namespace engine
