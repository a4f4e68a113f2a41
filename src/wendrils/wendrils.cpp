#include "wendrils/wendrils.hpp"

#include "engine/core/random.hpp"
#include "engine/physics/components.hpp"
#include "engine/render/components.hpp"
#include "engine/transform/transform.hpp"
#include "maze/maze.hpp"

namespace vennaroth {

bool should_spawn_wendril(float density) {
    // The top 24 bits scaled by 2^-24 give u in [0, 1) exactly, never 1.0: a density of 1.0
    // always wins and 0.0 never does. A NaN density compares false.
    const std::uint32_t k = engine::random::next_u32() >> 8;
    const float u = static_cast<float>(k) * 0x1p-24f;
    return density > u;
}

void spawn_wendril(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                   engine::Assets<engine::StandardMaterial>& materials, glm::vec3 room_center) {
    const engine::Collider collider = engine::Collider::cylinder(/*radius=*/0.2f, /*height=*/2.0f);
    auto mesh =
        engine::add_cylinder_mesh(meshes, /*radius=*/0.2f, /*half_height=*/1.0f, /*sides=*/32);
    auto material =
        materials.add(engine::StandardMaterial::from_color(engine::Color::srgb(1.0f, 0.0f, 0.0f)));
    // Standing on the floor: the cylinder's centre is half its height above the room centre.
    commands.spawn(MazeElement{}, Wendril{}, engine::RigidBody::Kinematic, collider,
                   engine::Mesh3d{std::move(mesh)}, engine::MeshMaterial3d{std::move(material)},
                   engine::Transform::from_translation(room_center + glm::vec3{0.0f, 1.0f, 0.0f}));
}

} // namespace vennaroth
