// The state-changing keys through the game's real schedule: each counts once, only in its own
// state, and never carries over into the state that its frame's request leads to.

#include "game_app.hpp"

#include <gtest/gtest.h>
#include <string>

namespace vennaroth {
namespace {

using engine::KeyCode;
using test::GameApp;
using test::StdoutCapture;

// The loops below take their states from this list, so a new state is covered only once it is
// added here.
constexpr GameState all_states[] = {GameState::Playing, GameState::Victory,
                                    GameState::VictoryChoice, GameState::GameOver};

TEST(GameKeys, EnterHeldInVictoryPrintsOnceAndLeadsToTheUpgradeChoice) {
    GameApp game;
    game.reach(GameState::Victory);
    StdoutCapture out;
    // The press is a single edge: the four frames after the first see Enter held but must not
    // print or request again.
    game.press(KeyCode::Enter); // and held for the rest of the test
    game.steps(5);
    EXPECT_EQ(out.take(), "ENTER PRESSED - VictoryChoice\n");
    EXPECT_EQ(game.state(), GameState::VictoryChoice);
}

TEST(GameKeys, KeypadEnterDoesNotLeaveVictory) {
    GameApp game;
    game.reach(GameState::Victory);
    // Capturing starts after reach, because winning prints the score lines and they would spoil
    // the comparison with an empty string.
    StdoutCapture out;
    game.tap(KeyCode::NumpadEnter);
    game.steps(2);
    EXPECT_EQ(out.take(), "");
    EXPECT_EQ(game.state(), GameState::Victory);
}

TEST(GameKeys, EnterRAndPDoNothingOutsideTheirOwnStates) {
    struct Case {
        KeyCode key;
        GameState own;
    } const keys[] = {{KeyCode::Enter, GameState::Victory},
                      {KeyCode::R, GameState::GameOver},
                      {KeyCode::P, GameState::VictoryChoice}};
    // Three keys in three foreign states each make nine runs, and every run gets a fresh game so
    // that none inherits another's state.
    for (const Case& k : keys) {
        for (const GameState s : all_states) {
            if (s == k.own) {
                continue;
            }
            GameApp game;
            game.reach(s);
            // A maze upgrade applied in the wrong state would show here even if nothing were
            // printed.
            const std::uint64_t size = game.world().resource<MazeConfig>().size;
            StdoutCapture out;
            game.tap(k.key);
            // A state request is carried out in the frame after it is made, so a wrong one needs
            // these extra frames to become visible.
            game.steps(2);
            EXPECT_EQ(out.take(), "") << to_string(s);
            EXPECT_EQ(game.state(), s) << to_string(s);
            EXPECT_EQ(game.world().resource<MazeConfig>().size, size) << to_string(s);
        }
    }
}

TEST(GameKeys, RPressedInTheFrameOfTheCatchDoesNotRestart) {
    GameApp game;
    game.step();
    // A Wendril on the body and R, both in one frame: the frame ends in a GameOver request.
    const glm::vec3 at = game.body_transform().translation;
    // Spawned at the body's own x and z, so the catch happens in the very next step, the same one
    // that sees R go down.
    game.world().spawn(Wendril{}, MazeElement{}, engine::Transform::from_xyz(at.x, 1.0f, at.z));
    game.press(KeyCode::R);
    game.step();
    game.steps(3); // R still held, but it went down before GameOver began
    EXPECT_EQ(game.state(), GameState::GameOver);
    EXPECT_EQ(test::overlays(game.world()).size(), 1u);
}

TEST(GameKeys, EnterPressedInTheFrameOfTheEscapeDoesNotSkipTheVictoryOverlay) {
    GameApp game;
    game.step();
    StdoutCapture out;
    // Beyond the bound that GameApp::win computes: with 3 rooms of 9 it is 3 * 9 * 0.5 + 1 = 14.5,
    // and 20 lies past it, here along -Z instead of +X.
    game.body_transform().translation = glm::vec3(0.0f, 0.85f, -20.0f);
    game.press(KeyCode::Enter);
    game.steps(4);
    EXPECT_EQ(game.state(), GameState::Victory);
    // Only the score lines: an Enter that counted would have added its own line and moved on to
    // the choice.
    EXPECT_EQ(out.take(), "Level score: 4500\nTotal score: 4500\n");
    // Has to be an ASSERT, since the next line indexes into the list and would read out of range
    // if it were empty.
    ASSERT_EQ(test::overlays(game.world()).size(), 1u);
    EXPECT_EQ(test::overlays(game.world())[0][0], "VICTORY!");
}

TEST(GameKeys, UpgradeKeyPressedWithEnterIsNotCarriedIntoTheChoice) {
    GameApp game;
    game.reach(GameState::Victory);
    // Both keys go down while the state is still Victory. Enter leads to the choice, where O is
    // still held but no longer newly pressed, so the density stays at 0.25 instead of rising to
    // 0.30.
    game.press(KeyCode::Enter);
    game.press(KeyCode::O);
    game.steps(3);
    EXPECT_EQ(game.state(), GameState::VictoryChoice);
    EXPECT_EQ(game.world().resource<WendrilDensity>().value, 0.25f);
}

TEST(GameKeys, PAndOInOneFrameApplyOnlyTheMazeUpgrade) {
    GameApp game;
    game.reach(GameState::VictoryChoice);
    StdoutCapture out;
    // Either key alone would be a valid upgrade here. With both down in one frame the size goes
    // from 3 to 5 and the density must stay at 0.25.
    game.press(KeyCode::P);
    game.press(KeyCode::O);
    game.steps(3); // both held on into the next level
    EXPECT_EQ(out.take(), "Maze size increased to 5\n");
    EXPECT_EQ(game.state(), GameState::Playing);
    EXPECT_EQ(game.world().resource<MazeConfig>().size, 5u);
    EXPECT_EQ(game.world().resource<WendrilDensity>().value, 0.25f);
    // 5 * 5 = 25 tiles show that the level was really rebuilt at the new size, not just that the
    // setting changed.
    EXPECT_EQ(test::floor_tiles(game.world()), 25u);
}

TEST(GameKeys, OtherKeysInTheUpgradeChoiceChangeNothing) {
    GameApp game;
    game.reach(GameState::VictoryChoice);
    StdoutCapture out;
    for (const KeyCode key :
         {KeyCode::Enter, KeyCode::R, KeyCode::U, KeyCode::Numpad0, KeyCode::W}) {
        // Each tap runs a frame of its own, so the keys are tried one after another and cannot
        // mask each other.
        game.tap(key);
    }
    // Gives a request made by the last key the frame it would need to take effect.
    game.step();
    EXPECT_EQ(out.take(), "");
    EXPECT_EQ(game.state(), GameState::VictoryChoice);
}

TEST(GameKeys, EscapeQuitsFromEveryState) {
    for (const GameState s : all_states) {
        GameApp game;
        game.reach(s);
        // Reaching the state must not have requested an exit already, or the check after the tap
        // would prove nothing about Escape.
        EXPECT_FALSE(game.app.exit_requested().has_value()) << to_string(s);
        game.tap(KeyCode::Escape);
        EXPECT_TRUE(game.exit_succeeded()) << to_string(s);
        EXPECT_EQ(game.state(), s) << "quitting changes no state";
    }
}

} // namespace
} // namespace vennaroth
