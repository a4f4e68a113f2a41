#pragma once
// The outer walls that no room builds: the +X wall beyond the last column and the -Z wall in front
// of row 0, one doorway facing each room along them. Every doorway is blocked but the exit's, when
// the exit lies on one of these two sides. (The +Z and -X boundary is the rooms' own walls.)

#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "maze/grid.hpp"

namespace vennaroth {

/// Queues the +X outer wall, then the -Z outer wall, of the maze laid out in `grid` (of it only
/// `size`, `exit_side` and `exit_index` are read). One new wall material for both walls, a new
/// fainter amber material per pane, blockers as thick as the wall. 10 x size entities, one fewer
/// with a North or East exit; 8 x size new meshes and 2 x size + 1 new materials.
void spawn_borders(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                   engine::Assets<engine::StandardMaterial>& materials, const MazeGrid& grid,
                   float room_size);

} // namespace vennaroth
