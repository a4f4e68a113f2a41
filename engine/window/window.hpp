#pragma once
// The platform window with its OpenGL context: opened from WindowSettings, it reports input and
// window events between frames and presents the frames drawn into it. The GL context is current on
// the thread that created the window; every renderer call happens there.

#include "engine/window/window_events.hpp"
#include "engine/window/window_settings.hpp"

#include <glm/vec2.hpp>
#include <memory>
#include <span>
#include <string>

namespace engine {

class Window;

/// The outcome of opening a window: the window, or why there is none.
struct WindowResult {
    std::unique_ptr<Window> window;
    std::string error; // empty on success
};

class Window {
  public:
    /// Opens a window with an OpenGL 3.3 core context and an sRGB-capable default framebuffer,
    /// and makes the context current. Never aborts: failures come back as `error` with the
    /// platform's message.
    [[nodiscard]] static WindowResult create(const WindowSettings& settings);

    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Processes the platform's pending events without waiting and returns the window's events
    /// since the last call, in arrival order. The span lives until the next call.
    [[nodiscard]] std::span<const WindowEvent> poll_events();
    /// Like poll_events, but sleeps up to `timeout_seconds` when nothing is pending (a minimised
    /// window has nothing to draw and need not spin).
    [[nodiscard]] std::span<const WindowEvent> wait_events(double timeout_seconds);

    /// True once the user asked to close the window (or `request_close` was called).
    [[nodiscard]] bool close_requested() const;
    void request_close();

    /// The drawable area in pixels; 0 x 0 while minimised.
    [[nodiscard]] glm::uvec2 framebuffer_size() const;
    /// The window's size in logical pixels.
    [[nodiscard]] glm::uvec2 size() const;
    /// The platform's content scale: how many pixels the user's display settings give one
    /// logical pixel of UI (1 on an ordinary display, 2 on a doubled one). Read as it stands now,
    /// independently of any resize in progress.
    [[nodiscard]] glm::vec2 content_scale() const;

    /// Presents the frame drawn since the last swap, pacing as the present mode says.
    void swap_buffers();
    void make_context_current();

    /// The swap interval in use (1, -1 or 0; see swap_interval_for).
    [[nodiscard]] int swap_interval() const;
    [[nodiscard]] const WindowSettings& settings() const;

    /// The backend's window object, for engine code that talks to the backend itself.
    [[nodiscard]] void* native_handle() const;

    struct Impl;

  private:
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
