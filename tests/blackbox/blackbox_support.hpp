#pragma once
// What the black-box tests share: starting the built game (its path in VENNAROTH_BINARY) with a
// chosen standard output, and a fixture that finds its window on the X server, reads it back and
// drives it through X as a window manager and a keyboard would. Only Xlib: no engine code.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <ostream>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// GoogleTest first: Xlib defines macros such as None and Bool that clash with its names.
// clang-format off
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
// clang-format on

namespace vennaroth::blackbox {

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
    Read,       // a pipe the test reads: Game::output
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
        const bool piped = out == Stdout::ReaderGone || out == Stdout::Read;
        if (piped && pipe(pipe_fds) != 0) {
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
            case Stdout::Read:
                close(pipe_fds[0]);
                dup2(pipe_fds[1], STDOUT_FILENO);
                close(pipe_fds[1]);
                break;
            }
            execl(binary, binary, static_cast<char*>(nullptr));
            _exit(127);
        }
        if (out == Stdout::Read) {
            output_fd_ = pipe_fds[0];
            fcntl(output_fd_, F_SETFL, O_NONBLOCK);
            close(pipe_fds[1]);
        } else if (out == Stdout::ReaderGone) {
            close(pipe_fds[0]);
            close(pipe_fds[1]);
        }
    }
    ~Game() {
        if (running()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (output_fd_ >= 0) {
            close(output_fd_);
        }
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    [[nodiscard]] bool started() const { return pid_ > 0; }
    [[nodiscard]] pid_t pid() const { return pid_; }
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

    /// Everything the game has written so far (Stdout::Read only).
    const std::string& output() {
        char buffer[4096];
        ssize_t n = 0;
        while (output_fd_ >= 0 && (n = read(output_fd_, buffer, sizeof buffer)) > 0) {
            output_.append(buffer, static_cast<std::size_t>(n));
        }
        return output_;
    }

  private:
    int output_fd_ = -1;
    std::string output_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

inline std::string describe(int status) {
    if (WIFEXITED(status)) {
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return "killed by signal " + std::to_string(WTERMSIG(status));
    }
    return "wait status " + std::to_string(status);
}

// A window's pixels as read back.
struct Picture {
    int width = 0, height = 0;
    std::vector<Rgb> pixels; // top row first
    [[nodiscard]] Rgb at_fraction(double fx, double fy) const {
        const int x = static_cast<int>(fx * (width - 1));
        const int y = static_cast<int>(fy * (height - 1));
        return pixels[static_cast<std::size_t>(y) * width + x];
    }
};

class BlackBoxTest : public ::testing::Test {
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

    // The first viewable top-level window for which `matches(window)` holds, or 0.
    template <typename Matches>
    ::Window find_viewable(Matches matches) {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        ::Window found = 0;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) ==
            0) {
            return 0;
        }
        for (unsigned i = 0; i < count && found == 0; ++i) {
            XWindowAttributes attributes{};
            if (matches(children[i]) &&
                XGetWindowAttributes(display_, children[i], &attributes) != 0 &&
                attributes.map_state == IsViewable) {
                found = children[i];
            }
        }
        if (children != nullptr) {
            XFree(children);
        }
        return found;
    }

    // The viewable top-level window titled "vennaroth", if there is one.
    ::Window find_window() {
        return find_viewable([this](::Window w) {
            char* name = nullptr;
            bool ours = false;
            if (XFetchName(display_, w, &name) != 0 && name != nullptr) {
                ours = std::string(name) == "vennaroth";
                XFree(name);
            }
            return ours;
        });
    }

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

} // namespace vennaroth::blackbox
