#include "maze/maze.hpp"

#include "engine/render/components.hpp"
#include "engine/transform/transform.hpp"
#include "maze/borders.hpp"
#include "maze/grid.hpp"
#include "maze/room.hpp"
#include "wendrils/wendrils.hpp"

namespace vennaroth {

void spawn_grid(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                engine::Assets<engine::StandardMaterial>& materials, float wendril_density,
                const MazeConfig& config) {
    MazeGrid grid = create_maze_grid(config.size);
    generate_layout(grid);

    const std::uint64_t center = config.size / 2;

    // Each room is followed by its Wendril roll, so the queue and the draws interleave alike.
    for (std::uint64_t r = 0; r < config.size; ++r) {
        const float z = room_center_coordinate(r, config.size, config.room_size);
        for (std::uint64_t c = 0; c < config.size; ++c) {
            const float x = room_center_coordinate(c, config.size, config.room_size);
            const glm::vec3 room_center{x, 0.0f, z};
            spawn_room(commands, meshes, materials, room_center, grid.south_open[r][c] != 0,
                       grid.west_open[r][c] != 0);
            // The player starts in the centre room: it never gets a Wendril and costs no draw.
            if ((r != center || c != center) && should_spawn_wendril(wendril_density)) {
                spawn_wendril(commands, meshes, materials, room_center);
            }
        }
    }

    spawn_borders(commands, meshes, materials, grid, config.room_size);

    // A fixed 55 x 55 ground: from size 7 on the maze outgrows it and the floor tiles carry the
    // player. Just below the floor tiles, so the two never fight for depth.
    commands.spawn(MazeElement{},
                   engine::Mesh3d{engine::add_plane_mesh(meshes, /*half_size=*/{27.5f, 27.5f})},
                   engine::MeshMaterial3d{materials.add(engine::StandardMaterial::from_color(
                       engine::Color::srgb(0.75f, 0.75f, 0.75f)))},
                   engine::Transform::from_xyz(0.0f, -0.05f, 0.0f));
}

} // namespace vennaroth
