#pragma once
// Mouse motion, an event: the platform sends one message per motion report it receives.

#include <glm/vec2.hpp>

namespace engine {

/// One mouse-motion message: the motion since the previous one, x growing to the right.
struct MouseMotion {
    glm::vec2 delta{0.0f};
};

} // namespace engine
