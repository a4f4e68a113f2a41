// The game as a player meets it: the real binary started under an X server (Xvfb), its window
// found by its title, read back and driven through X as a window manager and a keyboard would: no
// engine code is linked in.

#include "blackbox_support.hpp"

#include <optional>
#include <string>
#include <tuple>

namespace {

using namespace vennaroth::blackbox;
using namespace std::chrono_literals;

enum class Ending {
    Escape,
    CloseRequest, // what a window manager sends when the user closes the window
};

class GameBlackBox : public BlackBoxTest,
                     public ::testing::WithParamInterface<std::tuple<Stdout, Ending>> {};

TEST_P(GameBlackBox, ShowsTheSkyAboveTheWallsAndEndsWithStatusZero) {
    const auto [out, ending] = GetParam();
    Game game(out);
    ASSERT_TRUE(game.started());

    ::Window w = 0;
    const std::optional<Picture> picture = wait_for_sky(game, w);
    ASSERT_NE(w, 0u) << "no viewable window titled \"vennaroth\" appeared";
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 1280);
    EXPECT_EQ(picture->height, 720);
    // Facing the centre room's wall: dark purple sky along the whole top edge, the lit wall
    // across the middle.
    for (const double fx : {0.01, 0.25, 0.5, 0.75, 0.99}) {
        EXPECT_TRUE(picture->at_fraction(fx, 0.02).near(sky, 2))
            << "top at x " << fx << ": " << picture->at_fraction(fx, 0.02);
        EXPECT_FALSE(picture->at_fraction(fx * 0.3, 0.5).near(sky, 10))
            << "middle at x " << fx * 0.3 << ": " << picture->at_fraction(fx * 0.3, 0.5);
    }

    // Some hundreds of frames with nowhere for its standard output to go.
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(game.running()) << "the game ended on its own";

    if (ending == Ending::Escape) {
        send_key(w, XK_Escape, true);
        std::this_thread::sleep_for(100ms);
        send_key(w, XK_Escape, false);
    } else {
        request_close(w);
    }
    const std::optional<int> status = game.wait_exit(exit_timeout);
    ASSERT_TRUE(status) << "the game did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(*status);
}

INSTANTIATE_TEST_SUITE_P(Runs, GameBlackBox,
                         ::testing::Values(std::tuple{Stdout::DevNull, Ending::Escape},
                                           std::tuple{Stdout::DevNull, Ending::CloseRequest},
                                           std::tuple{Stdout::Closed, Ending::Escape},
                                           std::tuple{Stdout::ReaderGone, Ending::Escape}),
                         [](const auto& info) {
                             // No structured binding here: its comma would split the macro's
                             // arguments.
                             const Stdout out = std::get<0>(info.param);
                             const Ending ending = std::get<1>(info.param);
                             const char* o = out == Stdout::DevNull  ? "StdoutDevNull"
                                             : out == Stdout::Closed ? "StdoutClosed"
                                                                     : "StdoutReaderGone";
                             return std::string(o) +
                                    (ending == Ending::Escape ? "Escape" : "CloseRequest");
                         });

} // namespace
