// The built game with an overlay on screen while its window is resized as fast as X allows,
// between one pixel and sixteen thousand, and unmapped and mapped again: it keeps running, draws
// the overlay's text at the size it is left at, and Escape still ends it with status 0.
//
// Reaching an overlay from outside takes play: the maze is random and no pane shows which doorway
// is open. The test walks with W and turns by quarter turns, so Wendrils behind the player close
// in; a game that has not ended within its time is quit and a fresh maze tried. A defeat comes
// within a few tries. A win needs the way out found by chance, which a walk this short seldom does:
// the victory overlay gets the same storm whenever the walk wins, and the test says when it did
// not.

#include "blackbox_support.hpp"

#include <X11/extensions/XTest.h>
#include <array>
#include <iostream>
#include <random>
#include <string>

namespace {

using namespace vennaroth::blackbox;
using namespace std::chrono_literals;

constexpr auto attempt_time = 25s; // one maze
constexpr auto search_time = 150s; // all mazes together
constexpr auto redraw_timeout = 30s;
constexpr int quarter_turn = 785; // units of mouse motion at the game's sensitivity

enum class Screen { Other, GameOver, Victory };

// Text of the overlays, drawn over a black pane at 85 %: red "GAME OVER", white lines.
struct TextPixels {
    int red = 0;
    int white = 0;
};

TextPixels count_text(const Picture& p) {
    TextPixels n;
    for (const Rgb& c : p.pixels) {
        n.red += c.r > 220 && c.g < 40 && c.b < 40 ? 1 : 0;
        n.white += c.r > 235 && c.g > 235 && c.b > 235 ? 1 : 0;
    }
    return n;
}

class ResizeBlackBox : public BlackBoxTest {
  protected:
    // A turn by `units` of horizontal motion. The pointer first leaves the window and comes back
    // at the side the motion starts from, so neither jump counts as motion; then XTEST moves it as
    // a mouse would.
    void turn(::Window w, int units) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(display_, w, &a) == 0) {
            return;
        }
        const ::Window root = DefaultRootWindow(display_);
        XWarpPointer(display_, None, root, 0, 0, 0, 0, a.x + 10, a.y + a.height + 40);
        XSync(display_, False);
        std::this_thread::sleep_for(20ms);
        XWarpPointer(display_, None, root, 0, 0, 0, 0, units > 0 ? a.x + 100 : a.x + a.width - 100,
                     a.y + a.height / 2);
        XSync(display_, False);
        std::this_thread::sleep_for(20ms);
        XTestFakeRelativeMotionEvent(display_, units, 0, CurrentTime);
        XSync(display_, False);
    }

    void tap(::Window w, KeySym key) {
        send_key(w, key, true);
        std::this_thread::sleep_for(60ms);
        send_key(w, key, false);
    }

    Screen screen(Game& game, ::Window w, bool& won) {
        if (game.output().find("Level score: ") != std::string::npos && !won) {
            won = true;
            return Screen::Victory;
        }
        const std::optional<Picture> p = read_window(w);
        if (!p) {
            return Screen::Other;
        }
        const TextPixels text = count_text(*p);
        return text.red > 300 && text.white > 300 ? Screen::GameOver : Screen::Other;
    }

    // A few hundred resizes through the sizes that once stopped the game and ordinary ones, the
    // first six (the extremes) each given time to be drawn, the rest as fast as X takes them, with
    // an unmap and a map every so often; then the window back at 1280 x 720.
    void storm(::Window w) {
        constexpr std::array<std::array<unsigned, 2>, 6> extremes{
            {{8000, 8000}, {50, 50}, {16000, 16000}, {20, 20}, {4000, 4000}, {1, 1}}};
        std::mt19937 random(13);
        for (int i = 0; i < 300; ++i) {
            unsigned width = 0, height = 0;
            if (i % 10 < 6) {
                width = extremes[static_cast<std::size_t>(i % 10)][0];
                height = extremes[static_cast<std::size_t>(i % 10)][1];
            } else {
                width = 1 + random() % 3000;
                height = 1 + random() % 2000;
            }
            XResizeWindow(display_, w, width, height);
            if (i % 25 == 24) {
                XUnmapWindow(display_, w);
                XFlush(display_);
                std::this_thread::sleep_for(5ms);
                XMapWindow(display_, w);
            }
            XFlush(display_);
            if (i < 6) {
                std::this_thread::sleep_for(300ms);
            }
        }
        XResizeWindow(display_, w, 1280, 720);
        XMapWindow(display_, w);
        XSync(display_, False);
    }

    // After a storm: the game still runs and shows `screen`'s text at 1280 x 720.
    void expect_overlay_after_storm(Game& game, ::Window w, Screen shown) {
        storm(w);
        const auto until = Clock::now() + redraw_timeout;
        TextPixels text;
        int width = 0, height = 0;
        while (Clock::now() < until && game.running()) {
            if (const std::optional<Picture> p = read_window(w)) {
                width = p->width;
                height = p->height;
                text = count_text(*p);
                const bool drawn = shown == Screen::GameOver ? text.red > 300 && text.white > 300
                                                             : text.white > 300;
                if (width == 1280 && height == 720 && drawn) {
                    return;
                }
            }
            std::this_thread::sleep_for(100ms);
        }
        ASSERT_TRUE(game.running())
            << "the game ended during the resizes: " << describe(game.wait_exit(0s).value_or(-1));
        ADD_FAILURE() << (shown == Screen::GameOver ? "game-over" : "victory")
                      << " text not on screen after the last resize: " << width << " x " << height
                      << ", " << text.red << " red and " << text.white << " white pixels";
    }
};

TEST_F(ResizeBlackBox, OverlaysSurviveAResizeStormAndEscapeStillEndsWithStatusZero) {
    bool game_over_shown = false;
    bool victory_shown = false;
    int mazes = 0;
    const auto search_until = Clock::now() + search_time;
    std::mt19937 random(29);
    while (!game_over_shown && Clock::now() < search_until) {
        Game game(Stdout::Read);
        ASSERT_TRUE(game.started());
        ++mazes;
        ::Window w = 0;
        ASSERT_TRUE(wait_for_sky(game, w)) << "the game showed no frame";
        ASSERT_NE(w, 0u);

        bool won = false;
        send_key(w, XK_w, true);
        const auto attempt_until = Clock::now() + attempt_time;
        auto next_turn = Clock::now() + 1500ms;
        while (Clock::now() < attempt_until && game.running() && !game_over_shown) {
            std::this_thread::sleep_for(100ms);
            if (Clock::now() >= next_turn) {
                turn(w, random() % 2 == 0 ? quarter_turn : -quarter_turn);
                next_turn = Clock::now() + 1500ms;
            }
            switch (screen(game, w, won)) {
            case Screen::Other:
                break;
            case Screen::Victory:
                send_key(w, XK_w, false);
                expect_overlay_after_storm(game, w, Screen::Victory);
                victory_shown = true;
                // On to the next level: Enter, an upgrade, and walk on.
                tap(w, XK_Return);
                std::this_thread::sleep_for(200ms);
                tap(w, XK_p);
                send_key(w, XK_w, true);
                break;
            case Screen::GameOver:
                send_key(w, XK_w, false);
                expect_overlay_after_storm(game, w, Screen::GameOver);
                game_over_shown = true;
                break;
            }
            if (HasFatalFailure()) {
                return;
            }
        }
        ASSERT_TRUE(game.running())
            << "the game ended on its own: " << describe(game.wait_exit(0s).value_or(-1));
        tap(w, XK_Escape);
        const std::optional<int> status = game.wait_exit(exit_timeout);
        ASSERT_TRUE(status) << "Escape did not end the game";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(*status);
    }
    EXPECT_TRUE(game_over_shown) << "no Wendril caught the walking player in " << mazes << " mazes";
    if (!victory_shown) {
        std::cout << "The walk found no way out in " << mazes
                  << " mazes: the victory overlay was not resized this run.\n";
    }
}

} // namespace
