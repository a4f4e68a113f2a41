/*
 * Provides the matrices and box tests for view culling. The product of projection_matrix and
 * view_matrix gives from_view_projection its planes in world space, and intersects compares them
 * with boxes that transform_aabb has brought into that same space.
 */
#include "engine/render/frustum.hpp"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

namespace engine {

glm::mat4 projection_matrix(const PerspectiveProjection& p, float aspect) {
    return glm::perspectiveRH_NO(p.fov_y, aspect, p.near, p.far);
}

glm::mat4 view_matrix(const glm::mat4& camera_world) {
    glm::mat4 m = camera_world;
    // Only the three axis columns are scaled back to unit length; the translation in column 3 must
    // stay in world units.
    for (int i = 0; i < 3; ++i) {
        const float len = glm::length(glm::vec3(m[i]));
        if (len > 0.0f) {
            m[i] /= len;
        }
    }
    // The inverse of a rotation plus translation: transpose the rotation, rotate the translation
    // back.
    const glm::mat3 r_t = glm::transpose(glm::mat3(m));
    glm::mat4 v(r_t);
    v[3] = glm::vec4(-(r_t * glm::vec3(m[3])), 1.0f);
    return v;
}

CenteredAabb transform_aabb(const CenteredAabb& local, const glm::mat4& world) {
    const glm::vec3 center = glm::vec3(world * glm::vec4(local.center, 1.0f));
    glm::vec3 extents{0.0f};
    // The absolute values keep the axes' contributions from cancelling out. Half extents (1, 2, 0)
    // turned 90 degrees about Z become (2, 1, 0).
    for (int col = 0; col < 3; ++col) {
        extents += glm::abs(glm::vec3(world[col])) * local.half_extents[col];
    }
    return {center, extents};
}

Frustum Frustum::from_view_projection(const glm::mat4& m) {
    // Row i of the matrix; glm stores columns.
    const auto row = [&m](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    const glm::vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    Frustum f;
    // Clip space keeps -w <= x <= w, and x and w are rows 0 and 3 times the point, so r3 + r0 and
    // r3 - r0 are non-negative inside. Rows 1 and 2 do the same for y and z.
    f.planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (glm::vec4& p : f.planes) {
        const float len = glm::length(glm::vec3(p));
        if (len > 0.0f) {
            p /= len;
        }
    }
    return f;
}

bool Frustum::intersects(const CenteredAabb& box) const {
    for (const glm::vec4& p : planes) {
        const glm::vec3 n(p);
        // The box's reach towards the plane's inside, and its centre's signed distance.
        const float radius = glm::dot(glm::abs(n), box.half_extents);
        // For plane (1, 0, 0, 5) and a reach of 2, a centre at x = -6 gives 1 and passes, while x
        // = -8 gives -1 and is rejected.
        if (glm::dot(n, box.center) + p.w + radius < 0.0f) {
            return false;
        }
    }
    return true;
}

} // namespace engine
