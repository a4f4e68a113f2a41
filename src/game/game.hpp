#pragma once
// Game flow: the state machine, the end-of-level check, scoring, upgrades, the overlays and the
// rebuild between levels. Every system here only requests state changes; the engine carries a
// request out between frames, running the leaving state's exit systems before the entering
// state's enter systems (src/main.cpp places each system in its slot).
//
// The systems live in several files of this folder: the outcome and the keys in game.cpp, the
// score, upgrades and reset in score.cpp, the overlays in overlays.cpp, the rebuild in rebuild.cpp.

#include "engine/app/app.hpp"
#include "engine/app/state.hpp"
#include "engine/app/system.hpp"
#include "engine/assets/assets.hpp"
#include "engine/input/keyboard.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/transform/transform.hpp"
#include "maze/maze.hpp"
#include "player/look.hpp"
#include "wendrils/wendrils.hpp"

#include <cstdint>
#include <string_view>

namespace vennaroth {

enum class GameState : std::uint8_t {
    Playing = 0,       // a level is being played; the initial state
    Victory = 1,       // the player escaped; the level's score is shown
    GameOver = 2,      // a Wendril caught the player; the total is shown
    VictoryChoice = 3, // the upgrade choice is shown
};

/// The state's name, as diagnostics write it.
constexpr std::string_view to_string(GameState s) {
    switch (s) {
    case GameState::Playing:
        return "Playing";
    case GameState::Victory:
        return "Victory";
    case GameState::GameOver:
        return "GameOver";
    case GameState::VictoryChoice:
        return "VictoryChoice";
    }
    return "";
}

struct GameScore {
    std::uint64_t level_score = 0; // the last won level's score
    std::uint64_t total_score = 0; // since the start of the game or the last defeat; wraps at 2^64
};

/// Marks the root node of every overlay.
struct GameUi {};

// --- Outcome and transitions (game.cpp) ---------------------------------------------------------

/// A Wendril whose horizontal distance to the body is below 0.59 requests GameOver; otherwise a
/// body whose larger of |x| and |z| exceeds size * room_size * 0.5 + 1 requests Victory. Does
/// nothing unless exactly one body exists.
void check_game_end(engine::Query<const engine::Transform, engine::With<PlayerBody>> bodies,
                    engine::Query<const engine::Transform, engine::With<Wendril>> wendrils,
                    engine::Res<MazeConfig> config,
                    engine::ResMut<engine::NextState<GameState>> next_state);

/// Enter (the main key, not the keypad's) just pressed: prints a line and requests VictoryChoice.
void enter_victory_choice(engine::Res<engine::Keyboard> keyboard,
                          engine::ResMut<engine::NextState<GameState>> next_state);

/// R just pressed: requests Playing (the settings were reset on entering GameOver).
void restart_after_game_over(engine::Res<engine::Keyboard> keyboard,
                             engine::ResMut<engine::NextState<GameState>> next_state);

/// Escape just pressed, in any state: asks the application to exit with success.
void quit_game(engine::Res<engine::Keyboard> keyboard, engine::EventWriter<engine::AppExit> exit);

// --- Scoring, upgrades and reset (score.cpp) ----------------------------------------------------

/// Scores the won level into `level_score`, adds it to `total_score` and prints both.
void calculate_score(engine::Res<MazeConfig> config, engine::Res<WendrilSpeed> speed,
                     engine::Res<WendrilDensity> density, engine::ResMut<GameScore> score);

/// The first of P, O, I just pressed applies its upgrade, prints it and requests Playing.
void choose_upgrade(engine::Res<engine::Keyboard> keyboard, engine::ResMut<MazeConfig> config,
                    engine::ResMut<WendrilDensity> density, engine::ResMut<WendrilSpeed> speed,
                    engine::ResMut<engine::NextState<GameState>> next_state);

/// After a defeat: size 5, density 0.25, speed 2.0, both scores 0.
void reset_game(engine::ResMut<MazeConfig> config, engine::ResMut<WendrilDensity> density,
                engine::ResMut<WendrilSpeed> speed, engine::ResMut<GameScore> score);

// --- Overlays (overlays.cpp) --------------------------------------------------------------------

void spawn_victory_ui(engine::Commands commands, engine::Res<GameScore> score);
void spawn_victory_choice_ui(engine::Commands commands);
void spawn_game_over_ui(engine::Commands commands, engine::Res<GameScore> score);
/// Despawns every overlay root, and with it its lines.
void despawn_game_ui(engine::Commands commands,
                     engine::Query<engine::Entity, engine::With<GameUi>> roots);

// --- Level rebuild (rebuild.cpp) ----------------------------------------------------------------

/// Despawns every MazeElement, then builds a new level with the current settings.
void regenerate_maze(engine::Commands commands,
                     engine::Query<engine::Entity, engine::With<MazeElement>> elements,
                     engine::ResMut<engine::Assets<engine::Mesh>> meshes,
                     engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
                     engine::Res<MazeConfig> config, engine::Res<WendrilDensity> density);

/// Puts the rig back at its spawn pose: the single body at (0, 0.85, 0) unturned, the single
/// camera unturned with pitch 0. Body and camera are each reset only when exactly one exists.
void reset_player_position(
    engine::Query<engine::Transform, engine::With<PlayerBody>> bodies,
    engine::Query<engine::Transform, PlayerCamera, engine::Without<PlayerBody>> cameras);

} // namespace vennaroth
