#include "maze/borders.hpp"

#include "maze/room.hpp"

namespace vennaroth {

namespace {

constexpr float outer_blocker_thickness = 0.2f;

engine::Handle<engine::StandardMaterial>
add_pane_material(engine::Assets<engine::StandardMaterial>& materials) {
    engine::StandardMaterial pane;
    pane.base_color = engine::Color::srgba(1.0f, 0.85f, 0.0f, 0.35f);
    pane.alpha_mode = engine::AlphaMode::Blend;
    return materials.add(pane);
}

} // namespace

void spawn_borders(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                   engine::Assets<engine::StandardMaterial>& materials, const MazeGrid& grid,
                   float room_size) {
    engine::StandardMaterial wall;
    wall.base_color = engine::Color::srgb(0.18f, 0.18f, 0.18f);
    wall.alpha_mode = engine::AlphaMode::Opaque;
    const auto wall_material = materials.add(wall);

    const float offset = (static_cast<float>(grid.size) - 1.0f) * room_size * 0.5f;
    const float half = 0.5f * room_size;
    const float e = offset + half; // from the origin to the maze's edge

    // Each pane's material is added right before the pane's doorway: no two outer panes share one.
    for (std::uint64_t i = 0; i < grid.size; ++i) {
        const float t = static_cast<float>(i) * room_size - offset;
        const bool exit = grid.exit_side == ExitSide::East && grid.exit_index == i;
        spawn_doorway_wall(commands, meshes,
                           {{e, 0.0f, t}, WallRun::AlongZ, outer_blocker_thickness, !exit},
                           wall_material, add_pane_material(materials));
    }
    for (std::uint64_t j = 0; j < grid.size; ++j) {
        const float o = static_cast<float>(j) * room_size - offset;
        const bool exit = grid.exit_side == ExitSide::North && grid.exit_index == j;
        spawn_doorway_wall(commands, meshes,
                           {{o, 0.0f, -e}, WallRun::AlongX, outer_blocker_thickness, !exit},
                           wall_material, add_pane_material(materials));
    }
}

} // namespace vennaroth
