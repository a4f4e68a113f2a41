// The application shell: the whole set-up of the game in one place. `add_game` inserts the game's
// resources and lays out its schedule, so the tests run exactly the schedule the game runs; `main`
// puts it on the engine with its window and the physics layer and hands over to the main loop.

#include "main.hpp"

#include "engine/app/app.hpp"
#include "engine/app/schedule.hpp"
#include "engine/app/state.hpp"
#include "engine/assets/assets.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/components.hpp"
#include "engine/transform/transform.hpp"
#include "game/game.hpp"
#include "maze/maze.hpp"
#include "player/camera.hpp"
#include "player/look.hpp"
#include "player/movement.hpp"
#include "wendrils/wendrils.hpp"

#include <glm/gtc/quaternion.hpp>

#ifndef VENNAROTH_NO_MAIN
#include "engine/default_plugins.hpp"
#include "engine/window/window_settings.hpp"
#include "game/console.hpp"
#endif

namespace vennaroth {

namespace {

/// A turn by the angles (degrees) about X, then Y, then Z, multiplied in that order: applied to a
/// vector the Z turn acts first and the X turn last.
glm::quat rotation_xyz(float x_degrees, float y_degrees, float z_degrees) {
    return glm::angleAxis(glm::radians(x_degrees), glm::vec3(1.0f, 0.0f, 0.0f)) *
           glm::angleAxis(glm::radians(y_degrees), glm::vec3(0.0f, 1.0f, 0.0f)) *
           glm::angleAxis(glm::radians(z_degrees), glm::vec3(0.0f, 0.0f, 1.0f));
}

void spawn_light(engine::Commands& commands, float illuminance, glm::quat rotation) {
    // Every other light setting stays at the engine's default: white, no shadows.
    commands.spawn(engine::DirectionalLight{.illuminance = illuminance},
                   engine::Transform{.translation = glm::vec3(0.0f),
                                     .rotation = rotation,
                                     .scale = glm::vec3(1.0f)});
}

} // namespace

void setup(engine::Commands commands, engine::ResMut<engine::Assets<engine::Mesh>> meshes,
           engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
           engine::Res<WendrilDensity> density, engine::Res<MazeConfig> config) {
    spawn_camera(commands, start_eye);
    // The stronger light shines upward (+50 degrees about X) and the weaker one exactly opposite,
    // so no face of the maze is left to the ambient light alone.
    spawn_light(commands, 15000.0f, rotation_xyz(50.0f, -30.0f, 0.0f));
    spawn_light(commands, 5000.0f, rotation_xyz(50.0f, 150.0f, 0.0f));
    spawn_grid(commands, *meshes, *materials, density->value, *config);
}

void add_game(engine::App& app) {
    using engine::chain;
    using engine::in_state;
    using engine::OnEnter;
    using engine::OnExit;
    using engine::Stage;

    app.init_state<GameState>();

    app.insert_resource(engine::ClearColor{engine::Color::srgba(0.2f, 0.0f, 0.2f, 1.0f)});
    app.insert_resource(MouseSensitivity{0.002f});
    app.insert_resource(PlayerSpeed{3.0f});
    app.insert_resource(WendrilDensity{0.25f});
    app.insert_resource(WendrilSpeed{2.0f});
    app.insert_resource(MazeConfig{.size = 3, .room_size = 9.0f}); // a defeat resets to 5, not 3
    app.insert_resource(GameScore{.level_score = 0, .total_score = 0});

    // Rows share no order with one another; within a chain each system sees what the one before
    // it did. In each state one conditioned per-frame row is active, quit_game beside it.
    app.add_systems(Stage::Startup, setup);
    app.add_systems(Stage::Update,
                    chain(mouse_look, player_movement, wendril_movement, check_game_end)
                        .run_if(in_state(GameState::Playing)));
    app.add_systems(OnEnter(GameState::Victory), chain(calculate_score, spawn_victory_ui));
    app.add_systems(Stage::Update,
                    engine::SystemGroup(enter_victory_choice).run_if(in_state(GameState::Victory)));
    app.add_systems(OnExit(GameState::Victory), despawn_game_ui);
    app.add_systems(OnEnter(GameState::VictoryChoice), spawn_victory_choice_ui);
    app.add_systems(Stage::Update,
                    engine::SystemGroup(choose_upgrade).run_if(in_state(GameState::VictoryChoice)));
    app.add_systems(OnExit(GameState::VictoryChoice),
                    chain(despawn_game_ui, regenerate_maze, reset_player_position));
    app.add_systems(OnEnter(GameState::GameOver), chain(spawn_game_over_ui, reset_game));
    app.add_systems(
        Stage::Update,
        engine::SystemGroup(restart_after_game_over).run_if(in_state(GameState::GameOver)));
    app.add_systems(OnExit(GameState::GameOver),
                    chain(despawn_game_ui, regenerate_maze, reset_player_position));
    app.add_systems(Stage::Update, quit_game);
}

} // namespace vennaroth

#ifndef VENNAROTH_NO_MAIN
int main() {
    // Nobody has to read the progress lines: a closed standard output or a reader that went away
    // must neither kill nor stop the game.
    vennaroth::prepare_standard_output();

    engine::App app;
    app.add_plugins(
        engine::DefaultPlugins{
            .window =
                engine::WindowPlugin{
                    .primary_window =
                        engine::WindowSettings{.present_mode = engine::PresentMode::AutoVsync}}},
        engine::PhysicsPlugins{});
    vennaroth::add_game(app);
    // The exit request's outcome does not reach the exit status: quitting is always a success. A
    // window that cannot be opened ends the process inside the engine, with a failure status.
    static_cast<void>(app.run());
    return 0;
}
#endif
