#pragma once
// Mouse look: horizontal mouse motion turns the player's body about the world's vertical axis.

#include "engine/app/system.hpp"
#include "engine/input/mouse_motion.hpp"
#include "engine/transform/transform.hpp"

namespace vennaroth {

/// Marks the player's body, the only entity that carries it.
struct PlayerBody {};

/// The player's camera, the body's only child.
struct PlayerCamera {
    float pitch = 0.0f; // reset with the rig, never read: the view stays level
};

/// Turn in radians per unit of horizontal mouse motion.
struct MouseSensitivity {
    float value = 0.002f;
};

void mouse_look(engine::EventReader<engine::MouseMotion> motion,
                engine::Query<engine::Transform, engine::With<PlayerBody>> bodies,
                engine::Res<MouseSensitivity> sensitivity);

} // namespace vennaroth
