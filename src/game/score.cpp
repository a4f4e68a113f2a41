#include "game/score.hpp"

#include "game/console.hpp"
#include "game/game.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace vennaroth {

std::uint64_t level_score(std::uint64_t size, float speed, float density) {
    const std::uint64_t rooms = size * size; // wraps modulo 2^64 by design
    float product = static_cast<float>(rooms);
    product = product * speed;
    product = product * density;
    product = product * 1000.0f;
    const float rounded = std::round(product); // halves away from zero: 5062.5 gives 5063
    // 2^64 is exact as a float; anything from it up (infinity too) saturates.
    constexpr float two_to_64 = 18446744073709551616.0f;
    if (!(rounded >= 0.0f)) {
        return 0; // NaN or negative
    }
    if (rounded >= two_to_64) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(rounded);
}

std::string two_decimals(float value) {
    // The float's exact value rounded to two decimals; the widening to double is exact.
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    return n < 0 ? std::string{} : std::string(text, std::min<std::size_t>(n, sizeof text - 1));
}

void calculate_score(engine::Res<MazeConfig> config, engine::Res<WendrilSpeed> speed,
                     engine::Res<WendrilDensity> density, engine::ResMut<GameScore> score) {
    score->level_score = level_score(config->size, speed->value, density->value);
    score->total_score += score->level_score; // wraps modulo 2^64 by design
    write_line("Level score: " + std::to_string(score->level_score));
    write_line("Total score: " + std::to_string(score->total_score));
}

void choose_upgrade(engine::Res<engine::Keyboard> keyboard, engine::ResMut<MazeConfig> config,
                    engine::ResMut<WendrilDensity> density, engine::ResMut<WendrilSpeed> speed,
                    engine::ResMut<engine::NextState<GameState>> next_state) {
    // One upgrade per visit: the first of P, O, I pressed in this frame wins, and the request
    // leaves the state before any other key can count.
    if (keyboard->just_pressed(engine::KeyCode::P)) {
        config->size += 2;
        write_line("Maze size increased to " + std::to_string(config->size));
    } else if (keyboard->just_pressed(engine::KeyCode::O)) {
        const float sum = density->value + 0.05f; // the cap applies to the sum, never before it
        density->value = std::min(sum, 1.0f);
        write_line("Wendril density increased to " + two_decimals(density->value));
    } else if (keyboard->just_pressed(engine::KeyCode::I)) {
        speed->value = speed->value + 0.25f; // no upper limit
        write_line("Wendril speed increased to " + two_decimals(speed->value));
    } else {
        return;
    }
    next_state->set(GameState::Playing);
}

void reset_game(engine::ResMut<MazeConfig> config, engine::ResMut<WendrilDensity> density,
                engine::ResMut<WendrilSpeed> speed, engine::ResMut<GameScore> score) {
    // A game after a defeat starts at 5 x 5, not at the first game's 3 x 3.
    config->size = 5;
    density->value = 0.25f;
    speed->value = 2.0f;
    score->level_score = 0;
    score->total_score = 0;
}

} // namespace vennaroth
