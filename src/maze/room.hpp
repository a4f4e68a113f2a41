#pragma once
// One room of the maze: its floor tile, its ceiling and the walls on its +Z and -X sides, each a
// wall with a doorway. A room's -Z and +X sides are its neighbours' +Z and -X walls, so every
// boundary between rooms is built once; the outer walls that no room builds reuse the same wall
// with doorway.
//
// Panes are drawn but not solid, blockers solid but not drawn: all doorways look alike, and only
// the blockers decide which ones can be passed.

#include "engine/assets/assets.hpp"
#include "engine/core/color.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"

#include <cstdint>
#include <glm/vec3.hpp>

namespace vennaroth {

/// The colour of every wall, the rooms' and the outer ones.
inline constexpr engine::Color wall_color = engine::Color::srgb(0.18f, 0.18f, 0.18f);

/// Half the distance between the first and the last room centre of a row of `size` rooms: the
/// maze is centred on the origin, where the centre room and the player's start lie.
[[nodiscard]] inline float room_center_offset(std::uint64_t size, float room_size) {
    return (static_cast<float>(size) - 1.0f) * room_size * 0.5f;
}

/// The X of column `index`'s room centres, or the Z of row `index`'s.
[[nodiscard]] inline float room_center_coordinate(std::uint64_t index, std::uint64_t size,
                                                  float room_size) {
    return static_cast<float>(index) * room_size - room_center_offset(size, room_size);
}

/// The direction along which a wall with doorway runs.
enum class WallRun : std::uint8_t {
    AlongX, // a +Z or -Z wall: its length along X, its thickness along Z
    AlongZ, // a -X or +X wall: its length along Z, its thickness along X
};

/// Where one wall with doorway stands and whether its doorway is blocked.
struct DoorwayWall {
    glm::vec3 middle{0.0f}; // the doorway's foot: on the wall's middle plane, at floor height
    WallRun run = WallRun::AlongX;
    float blocker_thickness =
        0.1f;            // across the wall; the outer walls' blockers fill the wall's 0.2
    bool blocked = true; // a blocker fills the doorway: the passage is closed
};

/// Queues one wall with doorway, 9.0 long, 3.0 high and 0.2 thick, centred on `wall.middle`: two
/// wall segments (4.0 long, from 0.5 to 4.5 either side of the middle), a lintel over the 1.0 wide
/// doorway from height 2.2 to 3.0, a door pane (0.05 thick, drawn only) and, when blocked, a
/// blocker filling the doorway (solid only). Segments and lintel use `wall_material`, the pane
/// `pane_material`; each drawn piece gets a new mesh. Entities are queued in that order.
void spawn_doorway_wall(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                        const DoorwayWall& wall,
                        const engine::Handle<engine::StandardMaterial>& wall_material,
                        const engine::Handle<engine::StandardMaterial>& pane_material);

/// Queues one room 9.0 wide and 3.0 high around `center`: the floor tile, the ceiling, the +Z wall
/// with doorway (blocked unless `south_open`) and the -X wall with doorway (blocked unless
/// `west_open`): 10, 11 or 12 entities, all marked MazeElement. Adds ten new meshes and four new
/// materials (floor, ceiling, wall, door).
void spawn_room(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                engine::Assets<engine::StandardMaterial>& materials, glm::vec3 center,
                bool south_open, bool west_open);

} // namespace vennaroth
