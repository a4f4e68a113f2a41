#pragma once
// Transforms. World frame: Y up, forward -Z, right +X; rotations are unit quaternions; lengths in
// world units. `Transform` is an entity's pose relative to its parent (or the world when it has
// none); `GlobalTransform` is the world pose the engine derives from the parent links once a
// frame, after the per-frame stage. Systems read the value last derived.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

struct Transform {
    glm::vec3 translation{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f}; // (w, x, y, z): identity
    glm::vec3 scale{1.0f};

    [[nodiscard]] static Transform from_translation(glm::vec3 t) { return Transform{t}; }
    [[nodiscard]] static Transform from_xyz(float x, float y, float z) {
        return Transform{{x, y, z}};
    }
    [[nodiscard]] Transform with_rotation(glm::quat q) const {
        Transform t = *this;
        t.rotation = q;
        return t;
    }
    /// The affine matrix: scale first, then rotation, then translation.
    [[nodiscard]] glm::mat4 to_matrix() const;
    /// Forward direction (-Z turned by the rotation).
    [[nodiscard]] glm::vec3 forward() const { return rotation * glm::vec3(0.0f, 0.0f, -1.0f); }
};

/// World pose derived from the parent chain. Holds the affine matrix; translation and rotation are
/// read back from it.
struct GlobalTransform {
    glm::mat4 matrix{1.0f};

    [[nodiscard]] glm::vec3 translation() const { return glm::vec3(matrix[3]); }
    /// The rotation part with the scale divided out.
    [[nodiscard]] glm::quat rotation() const;
    [[nodiscard]] glm::vec3 scale() const;
    [[nodiscard]] static GlobalTransform from(const Transform& t) { return {t.to_matrix()}; }
    [[nodiscard]] GlobalTransform mul(const Transform& local) const {
        return {matrix * local.to_matrix()};
    }
};

} // namespace engine
