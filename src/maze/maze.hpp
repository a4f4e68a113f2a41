#pragma once
// Level construction: `spawn_grid` turns the maze settings and the Wendril density into a whole
// level (rooms, outer walls with the exit, the ground plane and the Wendrils).

#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"

#include <cstdint>

namespace vennaroth {

/// The maze settings. `size` is odd and at least 3.
struct MazeConfig {
    std::uint64_t size = 3; // rooms per side
    float room_size = 9.0f; // world width of one room; never changed
};

/// Marks every entity of the current level, so the rebuild can despawn the level whole.
struct MazeElement {};

/// Builds one level through `commands`: a new layout, every room (each followed by its Wendril
/// roll, the centre room excepted), the outer walls, the ground plane. Stops the program before
/// anything is drawn or spawned if the size is even or below 3.
void spawn_grid(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                engine::Assets<engine::StandardMaterial>& materials, float wendril_density,
                const MazeConfig& config);

} // namespace vennaroth
