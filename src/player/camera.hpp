#pragma once
// The player's rig: a kinematic capsule body with the first-person camera as its only child.

#include "engine/ecs/commands.hpp"

#include <glm/vec3.hpp>

namespace vennaroth {

/// The camera's world position at the start of every level: in the centre room, 1.6 above the
/// floor.
inline constexpr glm::vec3 start_eye{0.0f, 1.6f, 0.0f};

/// The body's translation that puts the camera, its child, at `eye`: 0.75 below it.
[[nodiscard]] glm::vec3 body_translation_for_eye(glm::vec3 eye);

/// Queues the rig so that the camera's world position is `eye`: the body at
/// `body_translation_for_eye(eye)`, then the camera as its child.
void spawn_camera(engine::Commands& commands, glm::vec3 eye);

} // namespace vennaroth
