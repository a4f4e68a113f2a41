#pragma once
// Wendrils: the creatures of the maze. A level build rolls one per room (but the centre room) and
// spawns it; every frame each one outside the camera's view cone walks straight at the player.

#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "player/movement.hpp" // the rig's markers and the movers' query, for the pursuit

#include <glm/vec3.hpp>

namespace vennaroth {

/// Marks every creature.
struct Wendril {};

/// The chance that a room other than the centre room gets a Wendril.
struct WendrilDensity {
    float value = 0.25f;
};

/// The Wendrils' speed, in world units per second.
struct WendrilSpeed {
    float value = 2.0f;
};

/// One roll from the calling thread's generator: true when the room gets a Wendril.
[[nodiscard]] bool should_spawn_wendril(float density);

/// Queues a Wendril standing on the floor at `room_center`.
void spawn_wendril(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                   engine::Assets<engine::StandardMaterial>& materials, glm::vec3 room_center);

/// What the pursuit reads and writes. The body and the camera exclude Wendrils and the Wendrils
/// exclude the body, so the transform read as the chase target is never one that is written.
using PursuedBody =
    engine::Query<const engine::Transform, engine::With<PlayerBody>, engine::Without<Wendril>>;
using PursuitCamera = engine::Query<const engine::GlobalTransform, engine::With<PlayerCamera>,
                                    engine::Without<Wendril>>;
using PursuingWendrils = engine::Query<engine::Entity, const engine::Collider, engine::Transform,
                                       engine::With<Wendril>, engine::Without<PlayerBody>>;

/// Moves every Wendril outside the camera's view cone straight at the player's body through the
/// movers' move-and-slide query (player/movement.hpp); a Wendril that stands is not written.
/// Needs exactly one body and one camera; otherwise nothing moves. Defined in wendrils/pursuit.cpp.
void wendril_movement(PursuedBody bodies, PursuitCamera cameras, PursuingWendrils wendrils,
                      engine::Res<WendrilSpeed> speed, engine::Res<engine::Time> time,
                      engine::MoveAndSlide physics);

} // namespace vennaroth
