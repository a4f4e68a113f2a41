#pragma once
// The player's rig: a kinematic capsule body with the first-person camera as its only child.

#include "engine/ecs/commands.hpp"

#include <glm/vec3.hpp>

namespace vennaroth {

/// Queues the rig so that the camera's world position is `eye`: the body 0.75 below it, then the
/// camera as its child.
void spawn_camera(engine::Commands& commands, glm::vec3 eye);

} // namespace vennaroth
