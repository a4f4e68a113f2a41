/*
 * Opens GLFW windows with an OpenGL context and turns GLFW's callbacks into a queue of window
 * events. Static callbacks find their Impl through the window's user pointer and append to its
 * list or feed its motion state; polling or waiting lets GLFW run them, then adds raw motion and
 * hands out the batch. Open windows share GLFW through a count, so the first one initialises it
 * and the last one terminates it.
 */
#include "engine/window/window.hpp"

#include "engine/window/key_map.hpp"
#include "engine/window/mouse_motion_source.hpp"

#include <cstdio>
#include <utility>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace engine {

namespace {

// GLFW reports errors through one global callback; the latest message explains a failed call.
std::string last_glfw_error;
// Successful acquire_glfw calls not yet released, including one whose window is still being
// created. There is no lock: GLFW allows initialisation, window creation and termination on the
// main thread only.
int open_windows = 0;

void on_glfw_error(int code, const char* description) {
    last_glfw_error = std::string(description != nullptr ? description : "unknown error") +
                      " (GLFW error " + std::to_string(code) + ")";
}

bool acquire_glfw() {
    if (open_windows == 0) {
        // GLFW permits this before glfwInit, so a failing initialisation already leaves its
        // message in last_glfw_error.
        glfwSetErrorCallback(on_glfw_error);
        if (glfwInit() != GLFW_TRUE) {
            return false;
        }
    }
    // Counted only once GLFW is up: after a failure the count is still 0, the next call tries
    // again, and the caller must not release.
    ++open_windows;
    return true;
}

// Pairs with one successful acquire_glfw and comes after the window is destroyed. With two windows
// the count goes 2, 1, 0, and only the second release terminates GLFW.
void release_glfw() {
    if (--open_windows == 0) {
        glfwTerminate();
    }
}

// Turning by the cursor stops at the screen's edge: worth saying, but once, not per window.
void report_cursor_fallback(const WindowSettings& settings, const std::string& why) {
    static bool reported = false;
    if (!reported) {
        reported = true;
        std::fprintf(stderr, "%s: no raw mouse motion (%s); mouse motion follows the cursor\n",
                     settings.title.c_str(), why.c_str());
    }
}

} // namespace

struct Window::Impl {
    GLFWwindow* handle = nullptr;
    WindowSettings settings;
    int swap_interval = 1;
    std::vector<WindowEvent> events;  // filled by the callbacks, handed out by poll_events
    std::vector<WindowEvent> drained; // the batch the last poll returned
    // Holds a placeholder until create knows whether raw motion opened and whether the window has
    // focus.
    MouseMotionFeed motion{false, false};
    RawMotionSourcePtr raw_source; // null: motion is the cursor's
    std::vector<RawPointerInput> raw_inputs;

    // After the platform's events: this poll's raw motion joins the window's events.
    std::span<const WindowEvent> drain() {
        if (raw_source) {
            // read_raw_motion appends, so inputs left from the last poll would be counted twice.
            raw_inputs.clear();
            read_raw_motion(*raw_source, raw_inputs);
            motion.take_raw(raw_inputs, events);
        }
        // Ends the span returned last time. The swap then leaves events empty for the next
        // callbacks while both vectors keep their capacity: with 3 events queued, drained holds 3
        // and events 0.
        drained.clear();
        std::swap(drained, events);
        return drained;
    }

    // Works only once create has set the user pointer.
    static Impl& of(GLFWwindow* w) { return *static_cast<Impl*>(glfwGetWindowUserPointer(w)); }

    static void on_key(GLFWwindow* w, int key, int, int action, int) {
        if (action == GLFW_REPEAT) {
            return; // the key is already held
        }
        WindowEvent e;
        e.kind = WindowEventKind::Key;
        e.key = key_code_from_glfw(key);
        e.pressed = action == GLFW_PRESS;
        of(w).events.push_back(e);
    }
    static void on_focus(GLFWwindow* w, int focused) {
        WindowEvent e;
        e.kind = WindowEventKind::Focus;
        e.focused = focused == GLFW_TRUE;
        of(w).events.push_back(e);
    }
    static void on_cursor(GLFWwindow* w, double x, double y) {
        Impl& self = of(w);
        self.motion.cursor_at({x, y}, self.events);
    }
    static void on_cursor_enter(GLFWwindow* w, int) { of(w).motion.cursor_crossed(); }
    static void on_close(GLFWwindow* w) {
        WindowEvent e;
        e.kind = WindowEventKind::CloseRequested;
        of(w).events.push_back(e);
    }
    static void on_framebuffer(GLFWwindow* w, int width, int height) {
        WindowEvent e;
        e.kind = WindowEventKind::FramebufferResized;
        // A negative size becomes 0, since casting -1 to unsigned would give 4294967295.
        e.size = {static_cast<unsigned>(width > 0 ? width : 0),
                  static_cast<unsigned>(height > 0 ? height : 0)};
        of(w).events.push_back(e);
    }
};

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Window::~Window() {
    if (impl_ && impl_->handle != nullptr) {
        impl_->raw_source.reset(); // it watches the window: gone first
        glfwDestroyWindow(impl_->handle);
        release_glfw();
    }
}

WindowResult Window::create(const WindowSettings& settings) {
    if (!acquire_glfw()) {
        return {nullptr, "cannot initialise the windowing system: " + last_glfw_error};
    }
    // GLFW keeps hints between windows; without the reset, a borderless window's refresh rate and
    // colour bits would carry over to the next one.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    // Drivers that honour the hint only give an sRGB-encoding default framebuffer when asked.
    glfwWindowHint(GLFW_SRGB_CAPABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_RESIZABLE, settings.resizable ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_DECORATED, settings.decorated ? GLFW_TRUE : GLFW_FALSE);

    GLFWmonitor* monitor = nullptr;
    int width = static_cast<int>(settings.width);
    int height = static_cast<int>(settings.height);
    // Without a primary monitor the pointer stays null and the window opens windowed at the
    // requested size.
    if (settings.mode != WindowMode::Windowed) {
        monitor = glfwGetPrimaryMonitor();
        if (monitor != nullptr && settings.mode == WindowMode::BorderlessFullscreen) {
            if (const GLFWvidmode* vm = glfwGetVideoMode(monitor)) {
                // Asking for exactly the monitor's current mode keeps GLFW from switching it. If
                // that mode cannot be read, the size from the settings stands.
                glfwWindowHint(GLFW_RED_BITS, vm->redBits);
                glfwWindowHint(GLFW_GREEN_BITS, vm->greenBits);
                glfwWindowHint(GLFW_BLUE_BITS, vm->blueBits);
                glfwWindowHint(GLFW_REFRESH_RATE, vm->refreshRate);
                width = vm->width;
                height = vm->height;
            }
        }
    }

    // Keeps an older failure's message from being reported as the reason for this one.
    last_glfw_error.clear();
    GLFWwindow* handle = glfwCreateWindow(width, height, settings.title.c_str(), monitor, nullptr);
    if (handle == nullptr) {
        std::string error =
            "cannot open a window with an OpenGL 3.3 core context: " +
            (last_glfw_error.empty() ? std::string("no reason given") : last_glfw_error);
        release_glfw();
        return {nullptr, std::move(error)};
    }

    auto impl = std::make_unique<Impl>();
    impl->handle = handle;
    impl->settings = settings;
    impl->events.reserve(64);
    impl->drained.reserve(64);
    RawMotionOpening raw = open_raw_motion_source(handle);
    if (!raw.source) {
        report_cursor_fallback(settings, raw.unavailable);
    }
    // Must come before the move below, which leaves raw.source null and would make this test
    // false.
    impl->motion = MouseMotionFeed(raw.source != nullptr, raw.focused);
    impl->raw_source = std::move(raw.source);
    // Set before the callbacks, which dereference it. The pointer stays valid when the unique_ptr
    // moves into the Window, because the Impl itself stays where it is.
    glfwSetWindowUserPointer(handle, impl.get());
    glfwSetKeyCallback(handle, &Impl::on_key);
    glfwSetWindowFocusCallback(handle, &Impl::on_focus);
    glfwSetCursorPosCallback(handle, &Impl::on_cursor);
    glfwSetCursorEnterCallback(handle, &Impl::on_cursor_enter);
    glfwSetWindowCloseCallback(handle, &Impl::on_close);
    glfwSetFramebufferSizeCallback(handle, &Impl::on_framebuffer);

    // Locking wins over the visible setting, as a disabled cursor is hidden too. GLFW applies its
    // raw motion mode only while the cursor is disabled.
    if (settings.cursor.grab == CursorGrab::Locked) {
        glfwSetInputMode(handle, GLFW_CURSOR, GLFW_CURSOR_DISABLED);
        if (glfwRawMouseMotionSupported() == GLFW_TRUE) {
            glfwSetInputMode(handle, GLFW_RAW_MOUSE_MOTION, GLFW_TRUE);
        }
    } else if (!settings.cursor.visible) {
        glfwSetInputMode(handle, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
    }

    // The extension query and the swap interval below both act on the current context.
    glfwMakeContextCurrent(handle);
    const bool tear = glfwExtensionSupported("GLX_EXT_swap_control_tear") == GLFW_TRUE ||
                      glfwExtensionSupported("WGL_EXT_swap_control_tear") == GLFW_TRUE;
    impl->swap_interval = swap_interval_for(settings.present_mode, tear);
    glfwSwapInterval(impl->swap_interval);

    // The constructor is private, so make_unique could not call it.
    return {std::unique_ptr<Window>(new Window(std::move(impl))), {}};
}

std::span<const WindowEvent> Window::poll_events() {
    glfwPollEvents();
    return impl_->drain();
}

std::span<const WindowEvent> Window::wait_events(double timeout_seconds) {
    // Returns early when GLFW receives an event. X11 raw motion comes in on a connection this wait
    // does not watch, so alone it is read after the timeout at the latest.
    glfwWaitEventsTimeout(timeout_seconds);
    return impl_->drain();
}

bool Window::close_requested() const {
    // GLFW raises this flag itself before calling on_close, so it holds even if nobody handles the
    // CloseRequested event.
    return glfwWindowShouldClose(impl_->handle) == GLFW_TRUE;
}

void Window::request_close() {
    glfwSetWindowShouldClose(impl_->handle, GLFW_TRUE);
}

glm::uvec2 Window::framebuffer_size() const {
    int w = 0, h = 0;
    glfwGetFramebufferSize(impl_->handle, &w, &h);
    return {static_cast<unsigned>(w > 0 ? w : 0), static_cast<unsigned>(h > 0 ? h : 0)};
}

glm::uvec2 Window::size() const {
    int w = 0, h = 0;
    glfwGetWindowSize(impl_->handle, &w, &h);
    return {static_cast<unsigned>(w > 0 ? w : 0), static_cast<unsigned>(h > 0 ? h : 0)};
}

glm::vec2 Window::content_scale() const {
    float x = 1.0f, y = 1.0f;
    glfwGetWindowContentScale(impl_->handle, &x, &y);
    return {x, y};
}

void Window::swap_buffers() {
    glfwSwapBuffers(impl_->handle);
}

void Window::make_context_current() {
    // Needed again after another window is created, since create leaves the new window's context
    // current.
    glfwMakeContextCurrent(impl_->handle);
}

int Window::swap_interval() const {
    return impl_->swap_interval;
}

const WindowSettings& Window::settings() const {
    return impl_->settings;
}

void* Window::native_handle() const {
    return impl_->handle;
}

} // namespace engine
