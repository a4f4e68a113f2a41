// The built game with an overlay on screen while its window is resized as fast as X allows,
// between one pixel and sixteen thousand, and unmapped and mapped again: it keeps running, draws
// the overlay's text at the size it is left at, and Escape still ends it with status 0.
//
// Reaching an overlay from outside takes play: the maze is random and no pane shows which doorway
// is open. Four games play side by side, each walking with W and turning by quarter turns so that
// Wendrils behind it close in; in about half of all mazes one catches the player within twenty
// seconds, and a round in which none does starts four fresh mazes. A win needs the way out found by
// chance, which a walk this short seldom does: the victory overlay gets the same storm whenever a
// walk wins, and the test says when none did.

#include "blackbox_support.hpp"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <string>

namespace {

using namespace vennaroth::blackbox;
using namespace std::chrono_literals;

constexpr int games_at_once = 4; // in a 2 x 2 grid of 640 x 360 windows, gaps between the rows
constexpr auto round_time = 20s;
constexpr int rounds = 4;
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
    // A turn by `units` of horizontal motion, in strokes that fit the window. Before each, the
    // pointer leaves the window (into the gap below it) and comes back at the side the stroke
    // starts from, so neither jump counts as motion; then XTEST moves it as a mouse would.
    void turn(::Window w, int units) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(display_, w, &a) == 0) {
            return;
        }
        const ::Window root = DefaultRootWindow(display_);
        const int stroke = a.width - 200;
        for (int left = std::abs(units); left > 0 && stroke > 0; left -= stroke) {
            const int motion = std::min(left, stroke) * (units > 0 ? 1 : -1);
            XWarpPointer(display_, None, root, 0, 0, 0, 0, a.x + 10, a.y + a.height + 20);
            XSync(display_, False);
            std::this_thread::sleep_for(15ms);
            XWarpPointer(display_, None, root, 0, 0, 0, 0,
                         units > 0 ? a.x + 100 : a.x + a.width - 100, a.y + a.height / 2);
            XSync(display_, False);
            std::this_thread::sleep_for(15ms);
            XTestFakeRelativeMotionEvent(display_, motion, 0, CurrentTime);
            XSync(display_, False);
        }
    }

    // The viewable window of the game with process id `pid` (GLFW names it in _NET_WM_PID).
    ::Window window_of(pid_t pid) {
        const Atom wm_pid = XInternAtom(display_, "_NET_WM_PID", False);
        return find_viewable([&](::Window w) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            bool ours = false;
            if (XGetWindowProperty(display_, w, wm_pid, 0, 1, False, XA_CARDINAL, &type, &format,
                                   &items, &after, &data) == Success &&
                data != nullptr) {
                ours = format == 32 && items == 1 &&
                       static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
                XFree(data);
            }
            return ours;
        });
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
    // an unmap and a map every so often; then the window back at 1280 x 720, on top.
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
        // At the screen's corner, so that all of it can be read back.
        XMoveResizeWindow(display_, w, 0, 0, 1280, 720);
        XRaiseWindow(display_, w);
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
    std::mt19937 random(29);
    for (int round = 0; round < rounds && !game_over_shown; ++round) {
        struct Player {
            std::unique_ptr<Game> game;
            ::Window window = 0;
            bool won = false;
            Clock::time_point next_turn{};
        };
        std::vector<Player> players;
        for (int i = 0; i < games_at_once; ++i) {
            players.push_back({std::make_unique<Game>(Stdout::Read)});
            ASSERT_TRUE(players.back().game->started());
            ++mazes;
        }
        const auto until = Clock::now() + window_timeout;
        for (std::size_t i = 0; i < players.size(); ++i) {
            Player& p = players[i];
            while (p.window == 0 && Clock::now() < until && p.game->running()) {
                p.window = window_of(p.game->pid());
                std::this_thread::sleep_for(50ms);
            }
            ASSERT_NE(p.window, 0u) << "game " << i << " showed no window";
            XMoveResizeWindow(display_, p.window, static_cast<int>(i % 2) * 640,
                              static_cast<int>(i / 2) * 400, 640, 360);
            XSync(display_, False);
            send_key(p.window, XK_w, true);
        }

        const auto round_until = Clock::now() + round_time;
        while (Clock::now() < round_until && !game_over_shown) {
            for (Player& p : players) {
                if (game_over_shown) {
                    break;
                }
                ASSERT_TRUE(p.game->running())
                    << "a game ended on its own: " << describe(p.game->wait_exit(0s).value_or(-1));
                if (Clock::now() >= p.next_turn) {
                    turn(p.window, random() % 2 == 0 ? quarter_turn : -quarter_turn);
                    p.next_turn = Clock::now() + 1500ms;
                }
                switch (screen(*p.game, p.window, p.won)) {
                case Screen::Other:
                    break;
                case Screen::Victory:
                    send_key(p.window, XK_w, false);
                    expect_overlay_after_storm(*p.game, p.window, Screen::Victory);
                    victory_shown = true;
                    XMoveResizeWindow(display_, p.window, 0, 0, 640, 360);
                    // On to the next level: Enter, an upgrade, and walk on.
                    tap(p.window, XK_Return);
                    std::this_thread::sleep_for(200ms);
                    tap(p.window, XK_p);
                    send_key(p.window, XK_w, true);
                    break;
                case Screen::GameOver:
                    send_key(p.window, XK_w, false);
                    expect_overlay_after_storm(*p.game, p.window, Screen::GameOver);
                    game_over_shown = true;
                    break;
                }
                if (HasFatalFailure()) {
                    return;
                }
            }
            std::this_thread::sleep_for(100ms);
        }
        for (Player& p : players) {
            ASSERT_TRUE(p.game->running())
                << "a game ended on its own: " << describe(p.game->wait_exit(0s).value_or(-1));
            tap(p.window, XK_Escape);
        }
        for (Player& p : players) {
            const std::optional<int> status = p.game->wait_exit(exit_timeout);
            ASSERT_TRUE(status) << "Escape did not end a game";
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(*status);
        }
    }
    EXPECT_TRUE(game_over_shown) << "no Wendril caught a walking player in " << mazes << " mazes";
    if (!victory_shown) {
        std::cout << "No walk found the way out in " << mazes
                  << " mazes: the victory overlay was not resized this run.\n";
    }
}

} // namespace
