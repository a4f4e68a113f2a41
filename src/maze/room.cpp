/*
 * Turns one room centre and two passage flags into queued entities: a floor, a ceiling and two
 * walls with doorways. Pieces are sized and placed along the wall's own length, height and
 * thickness, and two helpers map those onto world axes, so one routine builds walls in either
 * direction without rotating anything. Nothing is kept between calls; the sizes are constants that
 * must agree with each other and with a room spacing of 9.0.
 */
#include "maze/room.hpp"

#include "engine/physics/components.hpp"
#include "engine/render/components.hpp"
#include "engine/transform/transform.hpp"
#include "maze/maze.hpp"

namespace vennaroth {

namespace {

// The room's sizes, fixed for a room 9.0 wide.
constexpr float room_half = 4.5f;
constexpr float ceiling_height = 3.0f;
// As wide as two room halves, so the colliders of neighbouring rooms meet edge to edge without a
// gap.
constexpr glm::vec3 floor_collider_size{9.0f, 0.1f, 9.0f};

constexpr float wall_height = 3.0f;
constexpr float wall_thickness = 0.2f;
// Together with the offset below this sets the doorway's edge: 2.5 - 4.0 / 2 = 0.5 from the
// middle, half of the doorway's width. Change one of the three and the others must follow.
constexpr float segment_length = 4.0f;
constexpr float segment_offset = 2.5f; // from the doorway's middle to a segment's centre
constexpr float segment_y = 1.5f;
constexpr float lintel_height = 0.8f;
// The lintel's centre: 2.6 - 0.8 / 2 = 2.2 meets the top of the doorway, and 2.6 + 0.4 = 3.0 meets
// the top of the wall.
constexpr float lintel_y = 2.6f;
constexpr float doorway_width = 1.0f;
constexpr float doorway_height = 2.2f;
constexpr float doorway_y = 1.1f;
constexpr float pane_thickness = 0.05f;
constexpr float room_blocker_thickness = 0.1f; // half the wall's: 0.05 to either side of its plane

// A box of `length` along the wall, `height` up and `thickness` across it.
glm::vec3 wall_box(WallRun run, float length, float height, float thickness) {
    // Swapping X and Z stands in for a quarter turn: a segment is {4.0, 3.0, 0.2} along X and
    // {0.2, 3.0, 4.0} along Z.
    return run == WallRun::AlongX ? glm::vec3{length, height, thickness}
                                  : glm::vec3{thickness, height, length};
}

// The offset `along` the wall and `up` from the doorway's foot.
glm::vec3 wall_offset(WallRun run, float along, float up) {
    // The axis across the wall stays 0, which keeps each piece centred on the wall's middle plane.
    return run == WallRun::AlongX ? glm::vec3{along, up, 0.0f} : glm::vec3{0.0f, up, along};
}

// Mesh and collider take the same full size, so what the player sees is exactly what stops a
// mover.
void spawn_drawn_solid(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                       const engine::Handle<engine::StandardMaterial>& material, glm::vec3 size,
                       glm::vec3 at) {
    commands.spawn(MazeElement{}, engine::Mesh3d{engine::add_box_mesh(meshes, /*full_size=*/size)},
                   engine::MeshMaterial3d{material}, engine::Transform::from_translation(at),
                   engine::RigidBody::Static, engine::Collider::box(/*full_size=*/size));
}

} // namespace

void spawn_doorway_wall(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                        const DoorwayWall& wall,
                        const engine::Handle<engine::StandardMaterial>& wall_material,
                        const engine::Handle<engine::StandardMaterial>& pane_material) {
    const WallRun run = wall.run;
    const glm::vec3 segment = wall_box(run, segment_length, wall_height, wall_thickness);
    spawn_drawn_solid(commands, meshes, wall_material, segment,
                      wall.middle + wall_offset(run, -segment_offset, segment_y));
    spawn_drawn_solid(commands, meshes, wall_material, segment,
                      wall.middle + wall_offset(run, segment_offset, segment_y));
    spawn_drawn_solid(commands, meshes, wall_material,
                      wall_box(run, doorway_width, lintel_height, wall_thickness),
                      wall.middle + wall_offset(run, 0.0f, lintel_y));

    // Pane and blocker share this centre, 1.1 up, so both reach from the floor to the lintel's
    // underside at 2.2.
    const glm::vec3 doorway_center = wall.middle + wall_offset(run, 0.0f, doorway_y);
    const glm::vec3 pane_size = wall_box(run, doorway_width, doorway_height, pane_thickness);
    // Queued whether or not the passage is open, and without a body or collider, so an open
    // doorway can be walked through.
    commands.spawn(
        MazeElement{}, engine::Mesh3d{engine::add_box_mesh(meshes, /*full_size=*/pane_size)},
        engine::MeshMaterial3d{pane_material}, engine::Transform::from_translation(doorway_center));
    if (wall.blocked) {
        const glm::vec3 blocker_size =
            wall_box(run, doorway_width, doorway_height, wall.blocker_thickness);
        // Tagged like the drawn pieces: an untagged blocker would outlive the level and invisibly
        // close a doorway in the next one.
        commands.spawn(MazeElement{}, engine::Transform::from_translation(doorway_center),
                       engine::RigidBody::Static,
                       engine::Collider::box(/*full_size=*/blocker_size));
    }
}

// With one passage open and one closed the count is 2 for floor and ceiling, 4 for the open wall
// and 5 for the blocked one: 11 entities.
void spawn_room(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                engine::Assets<engine::StandardMaterial>& materials, glm::vec3 center,
                bool south_open, bool west_open) {
    const glm::vec2 tile_half{room_half, room_half};

    // The floor's collider reaches 0.05 above the drawn plane: movers stand at height 0.05.
    commands.spawn(MazeElement{},
                   engine::Mesh3d{engine::add_plane_mesh(meshes, /*half_size=*/tile_half)},
                   engine::MeshMaterial3d{materials.add(engine::StandardMaterial::from_color(
                       engine::Color::srgb(0.35f, 0.35f, 0.35f)))},
                   engine::Transform::from_translation(center), engine::RigidBody::Static,
                   engine::Collider::box(/*full_size=*/floor_collider_size));

    // The ceiling faces up like the floor, away from the room: seen from inside it shows its back.
    commands.spawn(
        MazeElement{}, engine::Mesh3d{engine::add_plane_mesh(meshes, /*half_size=*/tile_half)},
        engine::MeshMaterial3d{materials.add(
            engine::StandardMaterial::from_color(engine::Color::srgb(0.0f, 0.0f, 0.0f)))},
        engine::Transform::from_translation(center + glm::vec3{0.0f, ceiling_height, 0.0f}));

    // One handle serves all six solid pieces of the room, and the door material below serves both
    // panes.
    const auto wall_material = materials.add(engine::StandardMaterial::from_color(wall_color));
    // Below full alpha, so blended.
    const auto door_material = materials.add(
        engine::StandardMaterial::from_color(engine::Color::srgba(1.0f, 1.0f, 0.0f, 0.65f)));

    // The flag says open while the wall asks for blocked, hence the negation. For a room centred
    // at z = -9 this wall stands at z = -4.5, the near edge of the room centred at z = 0.
    spawn_doorway_wall(commands, meshes,
                       {center + glm::vec3{0.0f, 0.0f, room_half}, WallRun::AlongX,
                        room_blocker_thickness, !south_open},
                       wall_material, door_material);
    spawn_doorway_wall(commands, meshes,
                       {center + glm::vec3{-room_half, 0.0f, 0.0f}, WallRun::AlongZ,
                        room_blocker_thickness, !west_open},
                       wall_material, door_material);
}

} // namespace vennaroth
