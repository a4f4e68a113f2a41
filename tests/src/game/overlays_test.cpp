// The overlays: their layout and lines, the score formatting, and how they come and go with the
// states through the real schedule.

#include "game_app.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace vennaroth {
namespace {

using engine::KeyCode;
using test::GameApp;
using test::overlays;

constexpr engine::Color white{1.0f, 1.0f, 1.0f, 1.0f};
constexpr engine::Color red{1.0f, 0.0f, 0.0f, 1.0f};

struct ExpectedLine {
    std::string text;
    float font_size;
    engine::Color color;
};

/// Checks the one overlay root of `world` against the layout every overlay shares, its row gap and
/// its lines (text, size, colour) in the order of its children.
void expect_overlay(engine::World& world, float row_gap, const std::vector<ExpectedLine>& lines) {
    // single() yields a value just when one marked entity matches, so a missing overlay and a
    // second one both end the helper here. A fatal assertion leaves this helper alone; the calling
    // loop goes on with its next case.
    auto roots = engine::Query<engine::Entity, const engine::Node, const engine::BackgroundColor,
                               engine::With<GameUi>>(world, {});
    const auto root = roots.single();
    ASSERT_TRUE(root.has_value());
    const auto& [entity, node, background] = *root;
    EXPECT_EQ(node.position_type, engine::PositionType::Absolute);
    EXPECT_EQ(node.width, engine::Val::percent(100.0f));
    EXPECT_EQ(node.height, engine::Val::percent(100.0f));
    EXPECT_EQ(node.flex_direction, engine::FlexDirection::Column);
    EXPECT_EQ(node.justify_content, engine::JustifyContent::Center);
    EXPECT_EQ(node.align_items, engine::AlignItems::Center);
    EXPECT_EQ(node.row_gap, engine::Val::px(row_gap));
    EXPECT_EQ(node.column_gap, engine::Node{}.column_gap);
    // The extra parentheses keep the commas of the braced colour from being read as more macro
    // arguments.
    EXPECT_EQ(background.color, (engine::Color{0.0f, 0.0f, 0.0f, 0.85f}));
    EXPECT_FALSE(world.has<engine::Text>(entity));

    const auto* children = world.get<engine::Children>(entity);
    ASSERT_NE(children, nullptr);
    // The counts must agree before the loop, because one index runs through both the children and
    // the expected lines.
    ASSERT_EQ(children->entities.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const engine::Entity line = children->entities[i];
        ASSERT_TRUE(world.has<engine::Text>(line)) << "line " << i;
        EXPECT_EQ(world.get<engine::Text>(line)->value, lines[i].text);
        EXPECT_EQ(world.get<engine::TextFont>(line)->font_size, lines[i].font_size)
            << lines[i].text;
        EXPECT_EQ(world.get<engine::TextColor>(line)->color, lines[i].color) << lines[i].text;
        EXPECT_FALSE(world.has<GameUi>(line)) << "only the root carries the marker";
    }
}

TEST(Overlays, LinesSizesColoursAndOrder) {
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        const char* what;
        std::function<void(engine::World&)> spawn;
        // Where a score is shown the two counters differ, so a line reading the wrong one fails:
        // game over has level 1 and total 0 and must show 0.
        GameScore score;
        float row_gap;
        std::vector<ExpectedLine> lines;
    } const cases[] = {
        {"victory",
         [](engine::World& w) { engine::make_system(spawn_victory_ui).run(w); },
         {.level_score = 4500, .total_score = 9563},
         15.0f,
         {{"VICTORY!", 60.0f, white},
          {"Level score: 4500", 30.0f, white},
          {"Total score: 9563", 30.0f, white}}},
        {"victory, the extremes of the counters",
         [](engine::World& w) { engine::make_system(spawn_victory_ui).run(w); },
         {.level_score = 0, .total_score = max},
         15.0f,
         {{"VICTORY!", 60.0f, white},
          {"Level score: 0", 30.0f, white},
          {"Total score: 18446744073709551615", 30.0f, white}}},
        {"upgrade choice",
         [](engine::World& w) { engine::make_system(spawn_victory_choice_ui).run(w); },
         {},
         20.0f,
         {{"CHOOSE AN UPGRADE", 40.0f, white},
          {"P : Increase maze size (+2)", 25.0f, white},
          {"O : Increase Wendril density (+0.05)", 25.0f, white},
          {"I : Increase Wendril speed (+0.25)", 25.0f, white}}},
        {"game over",
         [](engine::World& w) { engine::make_system(spawn_game_over_ui).run(w); },
         {.level_score = 1, .total_score = 0},
         15.0f,
         {{"GAME OVER", 60.0f, red},
          {"Total score: 0", 30.0f, white},
          {"Press R to restart", 24.0f, white}}},
    };
    // Each case gets its own world, or the roots of earlier cases would make the search for a
    // single root fail. The score goes in before the spawn system runs, as the victory and game
    // over texts are made from it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::World world;
        world.insert_resource(c.score);
        c.spawn(world);
        expect_overlay(world, c.row_gap, c.lines);
    }
}

// Two overlays of three lines each make 2 + 6 entities beside the unrelated text. Lines carry no
// marker, so zero markers says nothing about them; the text count and entity count of 1 show that
// the children went with their roots.
TEST(Overlays, DespawnRemovesEveryRootWithItsLines) {
    engine::World world;
    world.insert_resource(GameScore{});
    const engine::Entity other = world.spawn(engine::Text{"not an overlay"});
    engine::make_system(spawn_victory_ui).run(world);
    engine::make_system(spawn_game_over_ui).run(world);
    ASSERT_EQ(test::count<GameUi>(world), 2u);
    engine::make_system(despawn_game_ui).run(world);
    EXPECT_EQ(test::count<GameUi>(world), 0u);
    EXPECT_EQ(test::count<engine::Text>(world), 1u);
    EXPECT_TRUE(world.alive(other));
    EXPECT_EQ(world.entity_count(), 1u);

    engine::make_system(despawn_game_ui).run(world); // none left: nothing happens
    EXPECT_EQ(world.entity_count(), 1u);
}

// Walks through the four states and records the overlays after each frame taken here, then checks
// the whole record. A change requested in one frame is carried out in the next, hence the second
// frame() after the move and after each tap.
TEST(Overlays, OneOverlayPerStateAndNeverTwoAtOnce) {
    GameApp game;
    std::vector<std::pair<GameState, std::vector<std::vector<std::string>>>> seen;
    auto frame = [&] {
        game.step();
        seen.emplace_back(game.state(), overlays(game.world()));
    };
    auto tap = [&](KeyCode key) {
        game.press(key);
        frame();
        game.release(key);
    };
    frame();
    // Past the victory bound of the 3 x 3 start maze: 3 * 9 / 2 + 1 = 14.5.
    game.body_transform().translation.x = 15.0f;
    frame();
    frame();
    tap(KeyCode::Enter);
    frame();
    tap(KeyCode::I);
    frame();
    game.lose();
    frame();
    tap(KeyCode::R);
    frame();

    // Indexed by the numeric value of the state, so the order must follow the enum. The empty
    // first entry stands for Playing and is not read, as the loop skips that state before the
    // lookup.
    const char* const first_line[] = {"", "VICTORY!", "GAME OVER", "CHOOSE AN UPGRADE"};
    // Without this flag the test would pass on a run that stayed in Playing, where the loop merely
    // checks that there are no overlays.
    bool saw_choice = false;
    for (const auto& [state, roots] : seen) {
        if (state == GameState::Playing) {
            EXPECT_TRUE(roots.empty());
            continue;
        }
        ASSERT_EQ(roots.size(), 1u) << to_string(state);
        EXPECT_EQ(roots[0][0], first_line[static_cast<int>(state)]) << to_string(state);
        saw_choice = saw_choice || state == GameState::VictoryChoice;
    }
    EXPECT_TRUE(saw_choice);
}

TEST(Overlays, VictoryOverlayIsGoneWhenTheUpgradeChoiceIsEntered) {
    // Not only at the end of the frame: within the transition itself, the removal queued on
    // leaving Victory has taken effect before the systems for entering VictoryChoice run.
    GameApp game;
    // Counted so that zero victory lines cannot come from a system that did not run; exactly 1
    // also rules out entering the state twice.
    int runs = 0;
    std::size_t victory_lines = 0;
    game.app.add_systems(engine::OnEnter(GameState::VictoryChoice),
                         [&](engine::Query<const engine::Text> texts) {
                             ++runs;
                             for (const engine::Text& text : texts) {
                                 victory_lines += text.value == "VICTORY!" ? 1 : 0;
                             }
                         });
    game.reach(GameState::VictoryChoice);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(victory_lines, 0u);
}

// The overlay's text must be made from the score before it is zeroed: it shows 4500, from the one
// win on the 3 x 3 level, while both counters already read 0. The level lost afterwards adds
// nothing.
TEST(Overlays, GameOverShowsTheLostGamesTotalWhileTheScoreIsZeroed) {
    GameApp game;
    game.step();
    game.win();
    game.upgrade(KeyCode::I);
    game.lose();
    const auto roots = overlays(game.world());
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0],
              (std::vector<std::string>{"GAME OVER", "Total score: 4500", "Press R to restart"}));
    EXPECT_EQ(game.world().resource<GameScore>().total_score, 0u);
    EXPECT_EQ(game.world().resource<GameScore>().level_score, 0u);

    game.restart();
    game.win();
    // Index 2 is the total line. The win on the 5 x 5 maze gives 12500 by itself; a total carried
    // over from the lost game would make it 17000.
    EXPECT_EQ(overlays(game.world())[0][2], "Total score: 12500");
}

} // namespace
} // namespace vennaroth
