// The rebuild between two levels: the old level goes whole, a new one is built with the settings
// now in force, and the rig (which is not part of any level) is put back at its spawn pose.

#include "game/game.hpp"
#include "player/camera.hpp"

namespace vennaroth {

void regenerate_maze(engine::Commands commands,
                     engine::Query<engine::Entity, engine::With<MazeElement>> elements,
                     engine::ResMut<engine::Assets<engine::Mesh>> meshes,
                     engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
                     engine::Res<MazeConfig> config, engine::Res<WendrilDensity> density) {
    // The despawns are queued before the first spawn of the new level, and the queue is applied
    // in order: the old level is gone before the new one appears.
    for (const engine::Entity element : elements) {
        commands.despawn(element);
    }
    spawn_grid(commands, *meshes, *materials, density->value, *config);
}

void reset_player_position(
    engine::Query<engine::Transform, engine::With<PlayerBody>> bodies,
    engine::Query<engine::Transform, PlayerCamera, engine::Without<PlayerBody>> cameras) {
    // Body and camera are found and reset independently: a missing one leaves the other reset.
    if (auto body = bodies.single()) {
        (*body)->translation = body_translation_for_eye(start_eye); // (0, 0.85, 0)
        (*body)->rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }
    if (auto camera = cameras.single()) {
        auto& [transform, player_camera] = *camera;
        transform->rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        player_camera->pitch = 0.0f;
    }
}

} // namespace vennaroth
