// The game as a player meets it: the real binary (its path in VENNAROTH_BINARY) started under an
// X server (Xvfb), its window found by its title, read back and driven through X as a window
// manager and a keyboard would: no engine code is linked in.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <ostream>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

// GoogleTest first: Xlib defines macros such as None and Bool that clash with its names.
// clang-format off
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
// clang-format on

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Generous for a loaded machine: the game shows its first frame in about a second.
constexpr auto window_timeout = 20s;
constexpr auto exit_timeout = 10s;

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend std::ostream& operator<<(std::ostream& os, Rgb c) {
        return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
    }
    friend bool operator==(Rgb, Rgb) = default;
    [[nodiscard]] bool near(Rgb o, int tolerance) const {
        return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance &&
               std::abs(b - o.b) <= tolerance;
    }
};

// sRGB (0.2, 0.0, 0.2) in 8 bits.
constexpr Rgb sky{51, 0, 51};

// What standard output the game gets.
enum class Stdout {
    DevNull,
    Closed,     // no descriptor 1 at all
    ReaderGone, // a pipe whose reading end is closed before the game starts
};

enum class Ending {
    Escape,
    CloseRequest, // what a window manager sends when the user closes the window
};

// One started game; kills it if a test leaves it running.
class Game {
  public:
    explicit Game(Stdout out) {
        const char* binary = std::getenv("VENNAROTH_BINARY");
        if (binary == nullptr || *binary == '\0') {
            return;
        }
        int pipe_fds[2] = {-1, -1};
        if (out == Stdout::ReaderGone && pipe(pipe_fds) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            // The test runner may ignore SIGPIPE; the game must cope with the default.
            std::signal(SIGPIPE, SIG_DFL);
            switch (out) {
            case Stdout::DevNull: {
                const int fd = open("/dev/null", O_WRONLY);
                dup2(fd, STDOUT_FILENO);
                close(fd);
                break;
            }
            case Stdout::Closed:
                close(STDOUT_FILENO);
                break;
            case Stdout::ReaderGone:
                close(pipe_fds[0]);
                dup2(pipe_fds[1], STDOUT_FILENO);
                close(pipe_fds[1]);
                break;
            }
            execl(binary, binary, static_cast<char*>(nullptr));
            _exit(127);
        }
        if (out == Stdout::ReaderGone) {
            close(pipe_fds[0]);
            close(pipe_fds[1]);
        }
    }
    ~Game() {
        if (running()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    [[nodiscard]] bool started() const { return pid_ > 0; }
    [[nodiscard]] bool running() {
        if (pid_ <= 0 || status_) {
            return false;
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = status;
            return false;
        }
        return true;
    }
    /// The wait status once the game has ended within `timeout`.
    [[nodiscard]] std::optional<int> wait_exit(Clock::duration timeout) {
        const auto until = Clock::now() + timeout;
        while (running() && Clock::now() < until) {
            std::this_thread::sleep_for(20ms);
        }
        return status_;
    }

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

std::string describe(int status) {
    if (WIFEXITED(status)) {
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return "killed by signal " + std::to_string(WTERMSIG(status));
    }
    return "wait status " + std::to_string(status);
}

// An X client beside the game: finds its window, reads it back and sends it input.
class GameWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv("VENNAROTH_BINARY") == nullptr) {
            GTEST_SKIP() << "VENNAROTH_BINARY is not set; CTest sets it to the built game";
        }
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) {
            GTEST_SKIP() << "no X display; this test runs under xvfb-run";
        }
        // The game may close its window between two requests of ours (Escape quits on the press,
        // before the release is sent): Xlib's default handler would end this process for that.
        XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    }
    void TearDown() override {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }

    // The viewable top-level window titled "vennaroth", if there is one.
    ::Window find_window() {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        ::Window found = 0;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) ==
            0) {
            return 0;
        }
        for (unsigned i = 0; i < count && found == 0; ++i) {
            char* name = nullptr;
            XWindowAttributes attributes{};
            if (XFetchName(display_, children[i], &name) != 0 && name != nullptr) {
                if (std::string(name) == "vennaroth" &&
                    XGetWindowAttributes(display_, children[i], &attributes) != 0 &&
                    attributes.map_state == IsViewable) {
                    found = children[i];
                }
                XFree(name);
            }
        }
        if (children != nullptr) {
            XFree(children);
        }
        return found;
    }

    struct Picture {
        int width = 0, height = 0;
        std::vector<Rgb> pixels; // top row first
        [[nodiscard]] Rgb at_fraction(double fx, double fy) const {
            const int x = static_cast<int>(fx * (width - 1));
            const int y = static_cast<int>(fy * (height - 1));
            return pixels[static_cast<std::size_t>(y) * width + x];
        }
    };

    std::optional<Picture> read_window(::Window w) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display_, w, &attributes) == 0) {
            return std::nullopt;
        }
        XImage* image = XGetImage(display_, w, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (image == nullptr) {
            return std::nullopt;
        }
        Picture p{attributes.width, attributes.height, {}};
        p.pixels.reserve(static_cast<std::size_t>(p.width) * p.height);
        const auto channel = [](unsigned long pixel, unsigned long mask) {
            int shift = 0;
            while (mask != 0 && (mask & 1ul) == 0) {
                mask >>= 1;
                ++shift;
            }
            return static_cast<int>((pixel >> shift) & mask);
        };
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                p.pixels.push_back({channel(pixel, image->red_mask),
                                    channel(pixel, image->green_mask),
                                    channel(pixel, image->blue_mask)});
            }
        }
        XDestroyImage(image);
        return p;
    }

    // Waits for the game's window and for a frame whose top shows the sky (the first swaps may
    // still show an undrawn window).
    std::optional<Picture> wait_for_sky(Game& game, ::Window& w) {
        const auto until = Clock::now() + window_timeout;
        std::optional<Picture> last;
        while (Clock::now() < until && game.running()) {
            if (w == 0) {
                w = find_window();
            }
            if (w != 0) {
                last = read_window(w);
                if (last && last->width > 0 && last->at_fraction(0.5, 0.02).near(sky, 2)) {
                    return last;
                }
            }
            std::this_thread::sleep_for(50ms);
        }
        return last;
    }

    void send_key(::Window w, KeySym symbol, bool press) {
        XKeyEvent e{};
        e.type = press ? KeyPress : KeyRelease;
        e.display = display_;
        e.window = w;
        e.root = DefaultRootWindow(display_);
        e.subwindow = None;
        e.time = CurrentTime;
        e.x = e.y = e.x_root = e.y_root = 1;
        e.same_screen = True;
        e.keycode = XKeysymToKeycode(display_, symbol);
        XSendEvent(display_, w, True, press ? KeyPressMask : KeyReleaseMask,
                   reinterpret_cast<XEvent*>(&e));
        XFlush(display_);
    }

    void request_close(::Window w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, w, False, NoEventMask, &e);
        XFlush(display_);
    }

    ::Display* display_ = nullptr;
};

class GameBlackBox : public GameWindowTest,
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

namespace {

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
class MouseLook : public GameWindowTest {
  protected:
    void SetUp() override {
        GameWindowTest::SetUp();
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
