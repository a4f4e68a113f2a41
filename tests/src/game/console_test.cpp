// The progress lines on standard output: each one is in the descriptor as soon as it is printed,
// and a standard output that is closed, or whose reader went away, never stops the game.

#include "game/console.hpp"
#include "game_app.hpp"

#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace vennaroth {
namespace {

using engine::KeyCode;
using test::GameApp;
using test::StdoutCapture;

TEST(ProgressLines, EachLineIsInStandardOutputAsSoonAsItIsPrinted) {
    GameApp game;
    game.step();
    StdoutCapture out;
    game.win();
    EXPECT_EQ(out.take(), "Level score: 4500\nTotal score: 4500\n");
    game.tap(KeyCode::Enter);
    EXPECT_EQ(out.take(), "ENTER PRESSED - VictoryChoice\n");
    game.step();
    game.tap(KeyCode::O);
    EXPECT_EQ(out.take(), "Wendril density increased to 0.30\n");
}

/// Plays on from start-up through a win, an upgrade, a defeat and a restart, printing on the way;
/// ends the process with 0 once the new game is running.
[[noreturn]] void play_through_a_game() {
    // A descriptor opened now must not take standard output's number, or the lines would go there.
    if (::open("/dev/null", O_RDONLY) == STDOUT_FILENO) {
        std::_Exit(2);
    }
    GameApp game;
    game.step();
    game.win();
    game.upgrade(KeyCode::I);
    game.lose();
    game.restart();
    // The new game: 5 x 5 at the reset values, the lost game's total gone.
    const bool on = game.state() == GameState::Playing && test::floor_tiles(game.world()) == 25 &&
                    game.world().resource<WendrilSpeed>().value == 2.0f &&
                    game.world().resource<GameScore>().total_score == 0;
    std::_Exit(on ? 0 : 1);
}

TEST(ProgressLinesDeathTest, StandardOutputThatCannotBeWrittenNeverStopsTheGame) {
    struct Case {
        const char* what;
        void (*spoil)();
    } const cases[] = {
        {"a pipe whose reader went away",
         [] {
             int fds[2];
             if (::pipe(fds) == 0) {
                 ::close(fds[0]);
                 ::dup2(fds[1], STDOUT_FILENO);
                 ::close(fds[1]);
             }
         }},
        {"closed", [] { ::close(STDOUT_FILENO); }},
    };
    for (const Case& c : cases) {
        // In a child process: the spoilt descriptor and the ignored signal stay there.
        EXPECT_EXIT(
            {
                c.spoil();
                prepare_standard_output();
                play_through_a_game();
            },
            ::testing::ExitedWithCode(0), "")
            << c.what;
    }
}

} // namespace
} // namespace vennaroth
