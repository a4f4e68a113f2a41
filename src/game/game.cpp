#include "game/game.hpp"

#include "game/console.hpp"

#include <algorithm>
#include <cmath>

namespace vennaroth {

namespace {
// A Wendril closer than this to the body's centre, horizontally, has caught the player. The
// Wendril's radius 0.2 and the capsule's 0.3 sum to 0.5, so touching colliders are within reach.
constexpr float catch_radius = 0.59f;
} // namespace

void check_game_end(engine::Query<const engine::Transform, engine::With<PlayerBody>> bodies,
                    engine::Query<const engine::Transform, engine::With<Wendril>> wendrils,
                    engine::Res<MazeConfig> config,
                    engine::ResMut<engine::NextState<GameState>> next_state) {
    const engine::Transform* body = bodies.single();
    if (body == nullptr) {
        return;
    }
    const float px = body->translation.x;
    const float pz = body->translation.z;

    // The catch goes first: a player caught on the way out of the maze has lost.
    for (const engine::Transform& wendril : wendrils) {
        const float dx = px - wendril.translation.x;
        const float dz = pz - wendril.translation.z;
        const float d = std::sqrt(dx * dx + dz * dz);
        if (catch_radius > d) {
            next_state->set(GameState::GameOver);
            return;
        }
    }

    // One unit beyond the maze's outer edge on either axis, in either direction, is out.
    const float m = std::max(std::abs(px), std::abs(pz));
    const float bound = static_cast<float>(config->size) * config->room_size * 0.5f + 1.0f;
    if (m > bound) {
        next_state->set(GameState::Victory);
    }
}

void enter_victory_choice(engine::Res<engine::Keyboard> keyboard,
                          engine::ResMut<engine::NextState<GameState>> next_state) {
    if (keyboard->just_pressed(engine::KeyCode::Enter)) {
        write_line("ENTER PRESSED - VictoryChoice");
        next_state->set(GameState::VictoryChoice);
    }
}

void restart_after_game_over(engine::Res<engine::Keyboard> keyboard,
                             engine::ResMut<engine::NextState<GameState>> next_state) {
    if (keyboard->just_pressed(engine::KeyCode::R)) {
        next_state->set(GameState::Playing);
    }
}

void quit_game(engine::Res<engine::Keyboard> keyboard, engine::EventWriter<engine::AppExit> exit) {
    if (keyboard->just_pressed(engine::KeyCode::Escape)) {
        exit.send(engine::AppExit::success());
    }
}

} // namespace vennaroth
