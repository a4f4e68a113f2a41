// Turning with the mouse in the real game: the device's own motion turns the view, also where the
// cursor cannot follow (the screen's edge), and nothing turns while another window has the focus.

#include "blackbox_support.hpp"

#include <X11/extensions/XTest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

using namespace vennaroth::blackbox;
using namespace std::chrono_literals;

// How much of a frame differs from another at the same place: the share of pixels with a channel
// more than a few levels apart. Red pixels in either frame are left out: the Wendrils are red, and
// one that stood in view walks closer while the view is turned away, so it is larger when the view
// comes back. Measured: the same heading gives 0, a full turn of whole units (0.0008 rad over)
// up to 0.01 where edges moved by a pixel, a turn of 0.2 rad about 0.24 and a quarter turn 0.4.
double differing_share(const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
    if (a.size() != b.size() || a.empty()) {
        return 1.0;
    }
    const auto red = [](Rgb c) { return c.r > std::max(c.g, c.b) + 40; };
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        differing += a[i].near(b[i], 24) || red(a[i]) || red(b[i]) ? 0 : 1;
    }
    return static_cast<double>(differing) / static_cast<double>(a.size());
}

constexpr double same_heading = 0.03;
constexpr double other_heading = 0.1;

// Turns with the mouse as a player does: the game's window has the input focus (set here, as a
// window manager would), and XTEST moves the pointing device, so the X server sees the device's
// own relative motion. The heading is read off the frames: the game shows the same picture at the
// same heading, because every Wendril in view stands still while it is seen.
class MouseLook : public BlackBoxTest {
  protected:
    void SetUp() override {
        BlackBoxTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        int event = 0, error = 0, major = 0, minor = 0;
        if (XTestQueryExtension(display_, &event, &error, &major, &minor) == False) {
            GTEST_SKIP() << "the X server has no XTEST extension";
        }
    }

    struct GameEnded {};

    // Runs `scenario` on a fresh game until a run ends still in play. On a loaded machine a
    // Wendril may reach the player before the turns are done, and the game-over overlay hides the
    // heading; that is no failure of the turning.
    template <typename F>
    void in_play(F scenario) {
        constexpr int attempts = 3;
        for (int attempt = 1; attempt <= attempts; ++attempt) {
            try {
                start_game();
                if (HasFatalFailure()) {
                    return;
                }
                scenario();
                return;
            } catch (const GameEnded&) {
                std::fprintf(stderr, "the game ended during attempt %d; starting another\n",
                             attempt);
            }
        }
        FAIL() << "every game ended before its turns were made";
    }

    void start_game() {
        window_ = 0;
        game_.reset();
        game_.emplace(Stdout::DevNull);
        ASSERT_TRUE(game_->started());
        ASSERT_TRUE(wait_for_sky(*game_, window_)) << "no frame of the game appeared";
        ASSERT_NE(window_, 0u);
        // The edge cases need the window's right edge on the screen's.
        int x = 0, y = 0;
        ::Window child = 0;
        XWindowAttributes attributes{};
        XGetWindowAttributes(display_, window_, &attributes);
        XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
        ASSERT_EQ(x + attributes.width, DisplayWidth(display_, DefaultScreen(display_)));
        warp_pointer(640, 360);
        start_ = settled();
    }

    void focus(::Window w) {
        XSetInputFocus(display_, w, RevertToPointerRoot, CurrentTime);
        XSync(display_, False);
    }
    // A mapped window of our own, away from the game's, to hand the focus to.
    ::Window other_window() {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        const ::Window w =
            XCreateWindow(display_, DefaultRootWindow(display_), 0, 790, 10, 10, 0, CopyFromParent,
                          InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
        XMapWindow(display_, w);
        XSync(display_, False);
        const auto until = Clock::now() + window_timeout;
        XWindowAttributes state{};
        while (Clock::now() < until && XGetWindowAttributes(display_, w, &state) != 0 &&
               state.map_state != IsViewable) {
            std::this_thread::sleep_for(10ms);
        }
        return w;
    }
    // Puts the pointer at (x, y) of the game's window. A warp is no device motion: it turns
    // nothing.
    void warp_pointer(int x, int y) {
        XWarpPointer(display_, None, window_, 0, 0, 0, 0, x, y);
        XSync(display_, False);
    }
    [[nodiscard]] int pointer_x() {
        ::Window root = 0, child = 0;
        int root_x = 0, root_y = 0, x = 0, y = 0;
        unsigned mask = 0;
        XQueryPointer(display_, window_, &root, &child, &root_x, &root_y, &x, &y, &mask);
        return x;
    }
    // `units` of motion to the right (left if negative) in `messages` relative device motions,
    // each the nearest whole unit to its share.
    void move_mouse(double units, int messages) {
        long sent = 0;
        for (int i = 1; i <= messages; ++i) {
            const long upto = std::lround(units * i / messages);
            XTestFakeRelativeMotionEvent(display_, static_cast<int>(upto - sent), 0, CurrentTime);
            sent = upto;
        }
        XSync(display_, False);
    }

    // The frame once the game has drawn the same picture three reads running, after all the
    // input sent so far.
    std::vector<Rgb> settled() {
        constexpr auto settle_timeout = 10s;
        const auto until = Clock::now() + settle_timeout;
        std::this_thread::sleep_for(50ms);
        std::vector<Rgb> last;
        int same = 0;
        while (Clock::now() < until && same < 2) {
            std::this_thread::sleep_for(30ms);
            std::optional<Picture> now = read_window(window_);
            if (!now || !game_->running()) {
                break;
            }
            // In play the sky shows along the top at every heading; an overlay darkens it.
            if (!now->at_fraction(0.5, 0.02).near(sky, 2)) {
                throw GameEnded{};
            }
            same = now->pixels == last ? same + 1 : 0;
            last = std::move(now->pixels);
        }
        EXPECT_EQ(same, 2) << "the frames did not settle";
        return last;
    }

    // With the focus on the game and the pointer at (x, 360), where the cursor can follow all of
    // `units`: the frame of that turn, read before turning back to the start.
    std::vector<Rgb> reference_turn(int x, double units) {
        focus(window_);
        warp_pointer(x, 360);
        move_mouse(units, 40);
        std::vector<Rgb> turned = settled();
        EXPECT_GT(differing_share(turned, start_), other_heading)
            << units << " units turned nothing";
        move_mouse(-units, 40);
        EXPECT_LT(differing_share(settled(), start_), same_heading) << "not back at the start";
        return turned;
    }

    std::optional<Game> game_;
    ::Window window_ = 0;
    std::vector<Rgb> start_; // the start heading, facing -Z
};

TEST_F(MouseLook, MotionAtTheScreensEdgeStillTurns) {
    in_play([&] {
        const std::vector<Rgb> turned = reference_turn(640, 100); // 0.2 rad, the cursor free
        warp_pointer(1279, 360);
        move_mouse(100, 10);
        EXPECT_EQ(pointer_x(), 1279) << "the cursor could follow";
        const std::vector<Rgb> at_edge = settled();
        EXPECT_LT(differing_share(at_edge, turned), same_heading)
            << "100 units at the edge did not turn as far as 100 with the cursor free (start "
            << differing_share(at_edge, start_) << ")";
    });
}

TEST_F(MouseLook, AQuarterTurnNeedsMoreThanTheCursorCanTravelAndFourMakeAFullTurn) {
    in_play([&] {
        // A quarter turn with the cursor following all the way, from the window's left edge.
        const std::vector<Rgb> quarter = reference_turn(0, 785.4);

        // From the centre the cursor travels 639 pixels and stops; the rest still turns.
        warp_pointer(640, 360);
        move_mouse(785.4, 40);
        EXPECT_EQ(pointer_x(), 1279);
        EXPECT_LT(differing_share(settled(), quarter), same_heading)
            << "785.4 units from the centre did not make the quarter turn";
        for (int k = 2; k <= 4; ++k) {
            // The whole units of k quarter turns so far: 1571, 2356, 3142.
            move_mouse(std::round(785.4 * k) - std::round(785.4 * (k - 1)), 40);
            const std::vector<Rgb> now = settled();
            if (k < 4) {
                EXPECT_GT(differing_share(now, start_), other_heading) << k << " quarter turns";
            } else {
                EXPECT_LT(differing_share(now, start_), same_heading)
                    << "four quarters are no turn";
            }
        }
    });
}

TEST_F(MouseLook, MotionWhileAnotherWindowHasTheFocusTurnsNothing) {
    in_play([&] {
        const std::vector<Rgb> turned = reference_turn(640, 100);

        // The pointer stays over the game's window, the focus goes elsewhere.
        const ::Window other = other_window();
        focus(other);
        move_mouse(100, 10);
        EXPECT_LT(differing_share(settled(), start_), same_heading) << "turned without the focus";

        // Back in focus, the next motion turns from where the view stood: no jump, nothing saved
        // up.
        focus(window_);
        move_mouse(100, 10);
        EXPECT_LT(differing_share(settled(), turned), same_heading);
        XDestroyWindow(display_, other);
    });
}

} // namespace
