// The window against a real X server (Xvfb): input arrives through XTEST as from a keyboard and a
// mouse, close requests come as a window manager sends them.

#include "engine/render/smoke/smoke_support.hpp"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace engine::smoke {
namespace {

bool have_xdotool() {
    // The shell's exit status is 0 only if the command is found; its output is thrown away.
    return std::system("command -v xdotool >/dev/null 2>&1") == 0;
}

class WindowSmoke : public WindowFixture {
  protected:
    void xdotool(const std::string& args) {
        const std::string cmd = "xdotool " + args + " >/dev/null 2>&1";
        // A fatal failure returns from this helper only, so the calling test carries on. ASSERT
        // macros also need a function that returns void.
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }

    // Polls for up to about two seconds until `done` holds; feeds input as the runner does.
    template <typename F>
    bool poll_until(F done) {
        for (int i = 0; i < 200; ++i) {
            keyboard.clear_frame();
            // Events are applied before the condition is tested, so even a condition that is true
            // at once gets one poll.
            apply_input_events(window->poll_events(), keyboard, motions);
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    void focus_window() {
        // Xlib buffers requests, so the flush sends this one to the server. The wait then lasts
        // until GLFW has seen the focus change, since keys sent earlier could go to another
        // window.
        XSetInputFocus(x_display(), x_window(), RevertToPointerRoot, CurrentTime);
        XFlush(x_display());
        ASSERT_TRUE(poll_until(
            [&] { return glfwGetWindowAttrib(glfw_window(), GLFW_FOCUSED) == GLFW_TRUE; }));
    }

    Keyboard keyboard;
    std::vector<MouseMotion> motions;
};

TEST_F(WindowSmoke, CloseRequestEndsTheLoop) {
    int frames = 0;
    // The cap of 1000 frames ends the loop even if the close request has no effect. The request
    // made in frame 3 is seen by the loop condition before a fourth frame starts.
    while (!window->close_requested() && frames < 1000) {
        (void)window->poll_events();
        window->swap_buffers();
        if (++frames == 3) {
            window->request_close();
        }
    }
    EXPECT_EQ(frames, 3);
}

TEST_F(WindowSmoke, WindowManagerCloseMessageRequestsClose) {
    // What a window manager sends when the user clicks the close button.
    ::Display* d = x_display();
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = x_window();
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    // Format 32 selects the long values in data.l: the protocol's atom first, then a timestamp.
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask, X delivers the event to the client that created the window.
    XSendEvent(d, x_window(), False, NoEventMask, &e);
    XFlush(d);
    bool reported = false;
    // The flag is tested only between polls, so the events of the poll that sets it are still
    // searched for the matching CloseRequested.
    for (int i = 0; i < 200 && !window->close_requested(); ++i) {
        for (const WindowEvent& ev : window->poll_events()) {
            reported = reported || ev.kind == WindowEventKind::CloseRequested;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(window->close_requested());
    EXPECT_TRUE(reported);
}

TEST_F(WindowSmoke, PhysicalKeysReachTheKeyboardAndFocusLossReleasesThem) {
    if (!have_xdotool()) {
        GTEST_SKIP() << "xdotool is not installed";
    }
    focus_window();
    // X keycodes of physical positions: W is 25, main Enter 36, keypad Enter 104.
    struct Case {
        int x_keycode;
        KeyCode key;
    };
    for (const Case c :
         {Case{25, KeyCode::W}, Case{36, KeyCode::Enter}, Case{104, KeyCode::NumpadEnter}}) {
        xdotool("keydown " + std::to_string(c.x_keycode));
        // Key events travel through the X server and arrive some time after the command ends,
        // hence the wait.
        EXPECT_TRUE(poll_until([&] { return keyboard.pressed(c.key); })) << c.x_keycode;
        xdotool("keyup " + std::to_string(c.x_keycode));
        EXPECT_TRUE(poll_until([&] { return !keyboard.pressed(c.key); })) << c.x_keycode;
    }
    EXPECT_FALSE(keyboard.pressed(KeyCode::Enter));

    // No key-up is sent until the release has been checked, so it has to come from the loss of
    // focus.
    xdotool("keydown 38"); // A
    ASSERT_TRUE(poll_until([&] { return keyboard.pressed(KeyCode::A); }));
    XSetInputFocus(x_display(), PointerRoot, RevertToPointerRoot, CurrentTime);
    XFlush(x_display());
    EXPECT_TRUE(poll_until([&] { return !keyboard.pressed(KeyCode::A); }))
        << "focus went elsewhere while A was held";
    // Lets go of the key in the X server too, which would otherwise still hold it down for later
    // tests.
    xdotool("keyup 38");
}

TEST_F(WindowSmoke, PointerMotionGivesDeltasToTheRight) {
    if (!have_xdotool()) {
        GTEST_SKIP() << "xdotool is not installed";
    }
    xdotool("mousemove --window " + std::to_string(x_window()) + " 100 100");
    // One poll takes in events from the absolute move, and the clear after it drops their motions,
    // so that the total below reflects the relative move alone.
    ASSERT_TRUE(poll_until([&] { return true; }));
    motions.clear();
    xdotool("mousemove_relative -- 15 0");
    ASSERT_TRUE(poll_until([&] { return !motions.empty(); }));
    glm::vec2 total{0.0f};
    for (const MouseMotion& m : motions) {
        total += m.delta;
    }
    EXPECT_FLOAT_EQ(total.x, 15.0f);
    EXPECT_FLOAT_EQ(total.y, 0.0f);
}

TEST_F(WindowSmoke, ResizeRendersAtTheNewSize) {
    ASSERT_NO_FATAL_FAILURE(resize_to({400u, 300u}));
    RenderScene scene;
    scene.clear_color = Color::srgb(0.2f, 0.0f, 0.2f);
    const Image image = draw(scene);
    ASSERT_EQ(image.size, glm::uvec2(400, 300));
    // This is the last pixel of a 400 by 300 image, so the clear must reach the far corner of the
    // new size. The expected 51 is 0.2 * 255.
    EXPECT_TRUE(image.at(399, 299).near({51, 0, 51}, 2)) << image.at(399, 299);
}

TEST(WindowCreate, FailureIsReportedNotFatal) {
    if (!display_available()) {
        GTEST_SKIP() << "needs the X server of the smoke run to compare against";
    }
    // Copied into a string because setenv may invalidate the pointer that getenv returns.
    const std::string saved = std::getenv("DISPLAY");
    setenv("DISPLAY", ":4242", 1); // no server there
    WindowResult result = Window::create(WindowSettings{});
    // Restored before the second window is created, which needs the real server.
    setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_FALSE(result.window);
    EXPECT_FALSE(result.error.empty());
    // The platform recovers for the next window.
    WindowResult again = Window::create(WindowSettings{});
    EXPECT_TRUE(again.window) << again.error;
}

} // namespace
} // namespace engine::smoke
