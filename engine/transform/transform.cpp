/*
 * Composes a pose into an affine matrix, and reads scale and rotation back from the lengths and
 * directions of the matrix columns.
 */
#include "engine/transform/transform.hpp"

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

glm::mat4 Transform::to_matrix() const {
    glm::mat4 m = glm::mat4_cast(rotation);
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = glm::vec4(translation, 1.0f);
    return m;
}

// A length carries no sign, so a scale of -2 reads back as 2.
glm::vec3 GlobalTransform::scale() const {
    return {glm::length(glm::vec3(matrix[0])), glm::length(glm::vec3(matrix[1])),
            glm::length(glm::vec3(matrix[2]))};
}

glm::quat GlobalTransform::rotation() const {
    const glm::vec3 s = scale();
    const glm::mat3 r{glm::vec3(matrix[0]) / s.x, glm::vec3(matrix[1]) / s.y,
                      glm::vec3(matrix[2]) / s.z};
    return glm::quat_cast(r);
}

} // namespace engine
