/*
 * Queues the maze's east and north outer walls as one doorway segment per facing room, blocking
 * each except the exit's. The exit must already be drawn by generate_layout, as its side and index
 * are only read here. Both walls share one material, while positions come from the room-centre
 * helpers.
 */
#include "maze/borders.hpp"

#include "maze/room.hpp"

namespace vennaroth {

namespace {

constexpr float outer_blocker_thickness = 0.2f;

engine::Handle<engine::StandardMaterial>
add_pane_material(engine::Assets<engine::StandardMaterial>& materials) {
    // Below full alpha, so blended.
    return materials.add(
        engine::StandardMaterial::from_color(engine::Color::srgba(1.0f, 0.85f, 0.0f, 0.35f)));
}

} // namespace

void spawn_borders(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                   engine::Assets<engine::StandardMaterial>& materials, const MazeGrid& grid,
                   float room_size) {
    const auto wall_material = materials.add(engine::StandardMaterial::from_color(wall_color));

    const float offset = room_center_offset(grid.size, room_size);
    const float half = 0.5f * room_size;
    // With 3 rooms of 9 units this is 9 + 4.5 = 13.5, the half-width check_game_end adds its
    // margin to.
    const float e = offset + half; // from the origin to the maze's edge

    // Each pane's material is added right before the pane's doorway: no two outer panes share one.
    for (std::uint64_t i = 0; i < grid.size; ++i) {
        const float t = room_center_coordinate(i, grid.size, room_size);
        // The side must match too: a South exit at index 1 would otherwise unblock row 1 here.
        const bool exit = grid.exit_side == ExitSide::East && grid.exit_index == i;
        spawn_doorway_wall(commands, meshes,
                           {{e, 0.0f, t}, WallRun::AlongZ, outer_blocker_thickness, !exit},
                           wall_material, add_pane_material(materials));
    }
    for (std::uint64_t j = 0; j < grid.size; ++j) {
        const float o = room_center_coordinate(j, grid.size, room_size);
        // For a North exit the index counts columns, not rows.
        const bool exit = grid.exit_side == ExitSide::North && grid.exit_index == j;
        spawn_doorway_wall(commands, meshes,
                           {{o, 0.0f, -e}, WallRun::AlongX, outer_blocker_thickness, !exit},
                           wall_material, add_pane_material(materials));
    }
}

} // namespace vennaroth
