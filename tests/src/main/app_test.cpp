// The application shell: the start values, the start-up scene with its two lights, and the
// schedule's order of exit and enter systems, seen through the game's own add_game.

#include "../game/game_app.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <numbers>

namespace vennaroth {
namespace {

using test::count;
using test::GameApp;

TEST(Application, StartValuesBeforeTheFirstFrame) {
    GameApp game;
    engine::World& w = game.world();
    EXPECT_EQ(w.resource<engine::ClearColor>().color, engine::Color::srgba(0.2f, 0.0f, 0.2f, 1.0f));
    EXPECT_EQ(w.resource<MouseSensitivity>().value, 0.002f);
    EXPECT_EQ(w.resource<PlayerSpeed>().value, 3.0f);
    EXPECT_EQ(w.resource<WendrilDensity>().value, 0.25f);
    EXPECT_EQ(w.resource<WendrilSpeed>().value, 2.0f);
    EXPECT_EQ(w.resource<MazeConfig>().size, 3u);
    EXPECT_EQ(w.resource<MazeConfig>().room_size, 9.0f);
    EXPECT_EQ(w.resource<GameScore>().level_score, 0u);
    EXPECT_EQ(w.resource<GameScore>().total_score, 0u);
    EXPECT_EQ(game.state(), GameState::Playing);
    EXPECT_FALSE(w.resource<engine::NextState<GameState>>().pending.has_value());
    EXPECT_EQ(w.entity_count(), 0u);
}

TEST(Application, FirstFrameHasTheRigTheLightsAndAThreeByThreeMaze) {
    GameApp game;
    game.step();
    engine::World& w = game.world();
    EXPECT_EQ(game.state(), GameState::Playing);
    EXPECT_EQ(count<PlayerBody>(w), 1u);
    EXPECT_EQ(w.get<engine::ChildOf>(game.camera())->parent, game.body());
    EXPECT_EQ(w.get<engine::GlobalTransform>(game.camera())->translation(),
              glm::vec3(0.0f, 1.6f, 0.0f));
    EXPECT_EQ(count<engine::DirectionalLight>(w), 2u);
    EXPECT_EQ(test::floor_tiles(w), 9u);
    EXPECT_EQ(count<GameUi>(w), 0u);
    // The Playing chain ran in that first frame already: W moves the body in the next.
    game.press(engine::KeyCode::W);
    game.step();
    EXPECT_LT(game.body_transform().translation.z, -0.04f);
}

TEST(Application, StartUpLights) {
    GameApp game;
    game.step();
    struct Expected {
        float illuminance;
        glm::quat rotation; // (w, x, y, z)
        glm::vec3 shines;
    } const expected[] = {
        {15000.0f, {0.875426f, 0.408218f, -0.234570f, -0.109382f}, {0.5f, 0.663414f, -0.556670f}},
        {5000.0f, {0.234570f, 0.109382f, 0.875426f, 0.408218f}, {-0.5f, -0.663414f, 0.556670f}},
    };
    std::size_t found = 0;
    for (const auto& [entity, light, transform] :
         engine::Query<engine::Entity, const engine::DirectionalLight, const engine::Transform>(
             game.world(), {})) {
        const Expected* e = nullptr;
        for (const Expected& candidate : expected) {
            e = light.illuminance == candidate.illuminance ? &candidate : e;
        }
        ASSERT_NE(e, nullptr) << "illuminance " << light.illuminance;
        ++found;
        SCOPED_TRACE(light.illuminance);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(transform.rotation[i], e->rotation[i], 1e-5f) << "component " << i;
        }
        const glm::vec3 shines = transform.forward();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(shines[i], e->shines[i], 1e-5f) << "axis " << i;
        }
        EXPECT_EQ(transform.translation, glm::vec3(0.0f));
        EXPECT_EQ(transform.scale, glm::vec3(1.0f));
        // Every other setting is the engine's default: white, no shadows.
        EXPECT_EQ(light.color, engine::DirectionalLight{}.color);
        EXPECT_FALSE(game.world().has<MazeElement>(entity));
        EXPECT_FALSE(game.world().has<engine::ChildOf>(entity));
    }
    EXPECT_EQ(found, 2u);
}

TEST(Application, PlayingChainTurnsThenMovesThenChecksInOneFrame) {
    // Each case leaves Playing only if the check sees the turn and the moves of its own frame:
    // one frame after the set-up the outcome is already requested.
    struct Case {
        const char* what;
        std::function<void(GameApp&)> arrange;
        GameState outcome;
    } const cases[] = {
        {"turned right by the mouse and walking out past the bound (14.5)",
         [](GameApp& game) {
             game.body_transform().translation = glm::vec3(14.48f, 0.85f, 0.0f);
             // A quarter turn at 0.002 per unit: from facing -Z to facing +X.
             game.world().resource<engine::Events<engine::MouseMotion>>().send(
                 {{std::numbers::pi_v<float> * 0.5f / 0.002f, 0.0f}});
             game.press(engine::KeyCode::W);
         },
         GameState::Victory},
        {"a Wendril behind the player stepping into reach",
         [](GameApp& game) { game.place_wendril(glm::vec3(0.0f, 0.0f, 0.62f)); },
         GameState::GameOver},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameApp game;
        game.step();
        c.arrange(game);
        game.step();
        EXPECT_EQ(game.world().resource<engine::NextState<GameState>>().pending, c.outcome);
    }
}

TEST(Application, ExitSystemsRunBeforeEnterSystemsAndEnteringPlayingRunsNothing) {
    // On the way from VictoryChoice back to Playing the overlay goes, the level is rebuilt and
    // the player is back before the first frame of Playing: its per-frame systems see it all.
    GameApp game;
    game.reach(GameState::VictoryChoice);
    // Beyond even the next level's bound (23.5), so a body left there would win at once.
    game.body_transform().translation = glm::vec3(30.0f, 0.85f, 0.0f);
    game.press(engine::KeyCode::P);
    game.step(); // the request
    game.step(); // the transition; the Playing chain runs right after it
    EXPECT_EQ(game.state(), GameState::Playing);
    EXPECT_EQ(count<GameUi>(game.world()), 0u);
    EXPECT_EQ(game.body_transform().translation, glm::vec3(0.0f, 0.85f, 0.0f));
    EXPECT_EQ(test::floor_tiles(game.world()), 25u);
    game.step(); // had the body not been put back first, this frame would win again
    EXPECT_EQ(game.state(), GameState::Playing);
}

} // namespace
} // namespace vennaroth
