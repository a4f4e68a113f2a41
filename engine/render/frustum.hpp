#pragma once
// The camera's view volume on the CPU: projection and view matrices, and the six planes of the
// view frustum for culling. A draw whose box lies wholly outside one plane cannot reach a pixel,
// and skipping it saves nearly its whole cost (a draw outside the view still pays for vertex work
// and clipping on a software rasteriser).

#include "engine/render/components.hpp"
#include "engine/render/mesh.hpp"

#include <array>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

namespace engine {

/// OpenGL clip space (depth -w..w), right-handed view space looking down -Z. `aspect` is width
/// over height and must be positive.
[[nodiscard]] glm::mat4 projection_matrix(const PerspectiveProjection& p, float aspect);

/// World to view space for a camera whose world pose is `camera_world` (rigid or uniformly
/// scaled; any scale is divided out so that it does not shrink the world).
[[nodiscard]] glm::mat4 view_matrix(const glm::mat4& camera_world);

/// A world-space box around `local` carried by the affine `world` (Arvo's method: exact for the
/// transformed box's corners, never smaller than the transformed shape).
[[nodiscard]] CenteredAabb transform_aabb(const CenteredAabb& local, const glm::mat4& world);

/// Six planes with inward normals: (n, d) with dot(n, p) + d >= 0 inside.
struct Frustum {
    std::array<glm::vec4, 6> planes{};

    /// The planes of the clip volume of `view_projection` (Gribb and Hartmann), normalised so
    /// that plane distances are in world units.
    [[nodiscard]] static Frustum from_view_projection(const glm::mat4& view_projection);

    /// False only when `box` lies wholly on the outside of some plane. Boxes near a corner of the
    /// frustum may pass without being visible; that only costs a draw, never a missing one.
    [[nodiscard]] bool intersects(const CenteredAabb& box) const;
};

} // namespace engine
