// The level score's arithmetic, the upgrades with their lines and the reset after a defeat, and
// the scores as a game builds them up through the real schedule.

#include "game/score.hpp"
#include "game_app.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace vennaroth {
namespace {

using engine::KeyCode;
using test::GameApp;
using test::StdoutCapture;

// Serves both as the score that saturating products must give and, less 100, as a total that the
// next level's score pushes past the top.
constexpr std::uint64_t u64_max = std::numeric_limits<std::uint64_t>::max();

/// The density that `n` upgrades from the start value leave.
float density_after(int n) {
    // Adds 0.05f step by step instead of multiplying, because the rounding errors of the single
    // sums are part of the expected value: nine steps give 0.70000011, not the float nearest to
    // 0.7.
    float d = 0.25f;
    for (int i = 0; i < n; ++i) {
        d = std::min(d + 0.05f, 1.0f);
    }
    return d;
}

// Each row fixes one property of the float product size * size * speed * density * 1000: half
// rounds away from zero, zero, negative and NaN products give 0, and products from 2^64 up give
// the largest 64-bit value. The order of the factors matters too, since each multiplication rounds
// to a float.
TEST(LevelScore, Table) {
    // NaN compares false with every number, so the row for negative products does not cover it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::uint64_t size;
        float speed, density;
        std::uint64_t score;
    } const cases[] = {
        {"start values: 9 * 2 * 0.25 * 1000", 3, 2.0f, 0.25f, 4500},
        {"one speed upgrade: 5062.5 rounds away from zero", 3, 2.25f, 0.25f, 5063},
        {"first level after a defeat", 5, 2.0f, 0.25f, 12500},
        // 1089 * 2.75 = 2994.75, * 0.70000011 = 2096.3254, * 1000 = 2096325.5 exactly in floats;
        // density before speed, or doubles, give a product just below the half: 2096325.
        {"size 33, nine density upgrades, speed 2.75", 33, 2.75f, density_after(9), 2096326},
        {"zero density", 3, 2.0f, 0.0f, 0},
        {"negative product", 3, -2.0f, 0.25f, 0},
        {"negative zero", 3, -0.0f, 0.25f, 0},
        {"NaN speed", 3, nan, 0.25f, 0},
        {"infinite product saturates", 3, std::numeric_limits<float>::max(), 1.0f, u64_max},
        // 2^36 * 134217 * 2 * 1000 = 16777125 * 2^40, exact in floats, just below 2^64.
        {"just below 2^64 converts exactly", std::uint64_t{1} << 18, 134217.0f, 2.0f,
         18446644018151424000u},
        {"just above 2^64 saturates", std::uint64_t{1} << 18, 134218.0f, 2.0f, u64_max},
        // 2^36 * 268435.46875 * 1000 rounds to 2^64 exactly, the first value that saturates.
        {"exactly 2^64 saturates", std::uint64_t{1} << 18, 268435.46875f, 1.0f, u64_max},
        // 11587^2 = 134258569 lies nearer to the float 134258576 than to 134258560 below it;
        // the product by 1000 then rounds in floats as well.
        {"size * size goes to the nearest float", 11587, 1.0f, 1.0f, 134258573312u},
        {"size * size wraps: 2^32 squared is 0", std::uint64_t{1} << 32, 2.0f, 0.25f, 0},
        {"size * size wraps: (2^32 + 1)^2 is 2^33 + 1", (std::uint64_t{1} << 32) + 1, 2.0f, 0.25f,
         4294967296000u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(level_score(c.size, c.speed, c.density), c.score) << c.what;
    }
    // The size 33 row rests on this exact value; with another density its product would no longer
    // lie on the half that the row is about.
    EXPECT_EQ(density_after(9), 0.70000011f);
}

struct ScoreWorld : test::FlowWorld {
    /// Runs choose_upgrade with `key` just pressed; returns what it printed.
    std::string upgrade(KeyCode key) {
        // Releasing the key and clearing the frame afterwards leaves no press behind, so a test
        // can call this again with the same or another key and each call counts as one fresh
        // press.
        auto& keyboard = world.resource<engine::Keyboard>();
        keyboard.press(key);
        StdoutCapture out;
        run(choose_upgrade);
        keyboard.release(key);
        keyboard.clear_frame();
        return out.take();
    }
};

// The start values score 9 * 2 * 0.25 * 1000 = 4500. The total starts 101 below 2^64, so adding
// 4500 wraps to 4500 - 101 = 4399.
TEST(CalculateScore, StoresPrintsAndAddsWithWrapping) {
    ScoreWorld w;
    // The old level score is not zero, so adding to it instead of replacing it would show as 4507.
    w.world.resource<GameScore>() = {.level_score = 7, .total_score = u64_max - 100};
    StdoutCapture out;
    w.run(calculate_score);
    EXPECT_EQ(out.take(), "Level score: 4500\nTotal score: 4399\n");
    EXPECT_EQ(w.world.resource<GameScore>().level_score, 4500u);
    EXPECT_EQ(w.world.resource<GameScore>().total_score, 4399u);
}

TEST(ChooseUpgrade, DensityLinesGoUpByFiveHundredthsThenStayAtTheCap) {
    ScoreWorld w;
    // Fifteen steps lead from 0.25 to 1.00; the two further presses show that the line is still
    // printed once the cap is reached.
    const char* const expected[] = {"0.30", "0.35", "0.40", "0.45", "0.50", "0.55",
                                    "0.60", "0.65", "0.70", "0.75", "0.80", "0.85",
                                    "0.90", "0.95", "1.00", "1.00", "1.00"};
    for (const char* value : expected) {
        EXPECT_EQ(w.upgrade(KeyCode::O),
                  std::string("Wendril density increased to ") + value + "\n");
        EXPECT_EQ(w.pending(), GameState::Playing);
        // Clears the request so that the next round sees only its own; otherwise a press at the
        // cap that asked for nothing would go unnoticed.
        w.pending().reset();
    }
    // The fifteenth sum is 1.0000001; the cap stores exactly 1.
    EXPECT_EQ(w.world.resource<WendrilDensity>().value, 1.0f);
}

TEST(ChooseUpgrade, SpeedAndSizeLines) {
    ScoreWorld w;
    // Steps of 0.25 from 2.0 are exact in floats, so the stored speed can be compared with 3.0
    // without a tolerance.
    for (const char* value : {"2.25", "2.50", "2.75", "3.00"}) {
        EXPECT_EQ(w.upgrade(KeyCode::I), std::string("Wendril speed increased to ") + value + "\n");
    }
    EXPECT_EQ(w.world.resource<WendrilSpeed>().value, 3.0f);
    // The size grows by 2 from 3 and so stays odd, which keeps a single room in the middle of the
    // maze.
    for (const char* value : {"5", "7", "9"}) {
        EXPECT_EQ(w.upgrade(KeyCode::P), std::string("Maze size increased to ") + value + "\n");
    }
    EXPECT_EQ(w.world.resource<WendrilDensity>().value, 0.25f);
}

TEST(ChooseUpgrade, FirstOfPOIWinsAndNoKeyDoesNothing) {
    ScoreWorld w;
    EXPECT_EQ(w.upgrade(KeyCode::U), "");
    EXPECT_FALSE(w.pending().has_value());

    auto& keyboard = w.world.resource<engine::Keyboard>();
    keyboard.press(KeyCode::I);
    keyboard.press(KeyCode::O);
    StdoutCapture out;
    w.run(choose_upgrade);
    EXPECT_EQ(out.take(), "Wendril density increased to 0.30\n");
    EXPECT_EQ(w.world.resource<WendrilSpeed>().value, 2.0f);
}

TEST(ResetGame, RestoresTheValuesOfAGameAfterADefeatAndPrintsNothing) {
    ScoreWorld w;
    // The size, density, speed and both scores start away from the values expected below, so a
    // field that the reset forgot would fail its check.
    w.world.resource<MazeConfig>() = {.size = 41, .room_size = 9.0f};
    w.world.resource<WendrilDensity>().value = 1.0f;
    w.world.resource<WendrilSpeed>().value = 7.5f;
    w.world.resource<GameScore>() = {.level_score = 3, .total_score = 99};
    StdoutCapture out;
    w.run(reset_game);
    EXPECT_EQ(out.take(), "");
    EXPECT_EQ(w.world.resource<MazeConfig>().size, 5u); // not the first game's 3
    EXPECT_EQ(w.world.resource<MazeConfig>().room_size, 9.0f);
    EXPECT_EQ(w.world.resource<WendrilDensity>().value, 0.25f);
    EXPECT_EQ(w.world.resource<WendrilSpeed>().value, 2.0f);
    EXPECT_EQ(w.world.resource<GameScore>().level_score, 0u);
    EXPECT_EQ(w.world.resource<GameScore>().total_score, 0u);
}

// The speed upgrade makes the second level 9 * 2.25 * 0.25 * 1000 = 5062.5, rounded to 5063, and
// the total 4500 + 5063 = 9563. The density upgrade never reaches a score, because the defeat
// comes first and resets it.
TEST(ScoreOverAGame, LevelsAddUpUntilADefeatClearsThem) {
    GameApp game;
    game.step();
    StdoutCapture out;
    game.win();
    game.upgrade(KeyCode::I);
    game.win();
    game.upgrade(KeyCode::O);
    game.lose();
    game.restart();
    game.win();
    // One string for the whole run also checks the order of the lines, and that the defeat and the
    // restart print nothing between the last upgrade and the new level's score.
    EXPECT_EQ(out.take(), "Level score: 4500\n"
                          "Total score: 4500\n"
                          "ENTER PRESSED - VictoryChoice\n"
                          "Wendril speed increased to 2.25\n"
                          "Level score: 5063\n"
                          "Total score: 9563\n"
                          "ENTER PRESSED - VictoryChoice\n"
                          "Wendril density increased to 0.30\n"
                          "Level score: 12500\n" // 5 x 5 at the reset values
                          "Total score: 12500\n");
}

} // namespace
} // namespace vennaroth
