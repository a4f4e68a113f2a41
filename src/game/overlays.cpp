// The overlays: one full-window, centred column over the 3D view per state outside Playing, its
// root marked GameUi and one text child per line. Each is built once, on entering its state, with
// the values of that moment, and despawned whole on leaving it.

#include "engine/ui/node.hpp"
#include "game/game.hpp"

#include <initializer_list>
#include <string>

namespace vennaroth {

namespace {

constexpr engine::Color white = engine::Color::srgba(1.0f, 1.0f, 1.0f, 1.0f);
constexpr engine::Color red = engine::Color::srgba(1.0f, 0.0f, 0.0f, 1.0f);

struct Line {
    std::string text;
    float font_size; // logical pixels
    engine::Color color;
};

void spawn_overlay(engine::Commands& commands, float row_gap, std::initializer_list<Line> lines) {
    const engine::Entity root =
        commands.spawn(GameUi{},
                       engine::Node{
                           .position_type = engine::PositionType::Absolute,
                           .width = engine::Val::percent(100.0f),
                           .height = engine::Val::percent(100.0f),
                           .flex_direction = engine::FlexDirection::Column,
                           .justify_content = engine::JustifyContent::Center,
                           .align_items = engine::AlignItems::Center,
                           .row_gap = engine::Val::px(row_gap),
                       },
                       engine::BackgroundColor{engine::Color::srgba(0.0f, 0.0f, 0.0f, 0.85f)});
    // Children are linked in the order queued, which is the order the column shows them.
    for (const Line& line : lines) {
        commands.spawn_child(root, engine::Text{line.text}, engine::TextFont{line.font_size},
                             engine::TextColor{line.color});
    }
}

} // namespace

void spawn_victory_ui(engine::Commands commands, engine::Res<GameScore> score) {
    spawn_overlay(commands, 15.0f,
                  {
                      {"VICTORY!", 60.0f, white},
                      {"Level score: " + std::to_string(score->level_score), 30.0f, white},
                      {"Total score: " + std::to_string(score->total_score), 30.0f, white},
                  });
}

void spawn_victory_choice_ui(engine::Commands commands) {
    spawn_overlay(commands, 20.0f,
                  {
                      {"CHOOSE AN UPGRADE", 40.0f, white},
                      {"P : Increase maze size (+2)", 25.0f, white},
                      {"O : Increase Wendril density (+0.05)", 25.0f, white},
                      {"I : Increase Wendril speed (+0.25)", 25.0f, white},
                  });
}

void spawn_game_over_ui(engine::Commands commands, engine::Res<GameScore> score) {
    // The total is formed now: reset_game, chained after this system, zeroes it right away.
    spawn_overlay(commands, 15.0f,
                  {
                      {"GAME OVER", 60.0f, red},
                      {"Total score: " + std::to_string(score->total_score), 30.0f, white},
                      {"Press R to restart", 24.0f, white},
                  });
}

void despawn_game_ui(engine::Commands commands,
                     engine::Query<engine::Entity, engine::With<GameUi>> roots) {
    // A root's despawn takes its lines with it.
    for (const engine::Entity root : roots) {
        commands.despawn(root);
    }
}

} // namespace vennaroth
