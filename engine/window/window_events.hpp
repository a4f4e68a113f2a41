#pragma once
// What the window reports between two frames, in arrival order, and how it feeds the input
// resources. Kept apart from the windowing backend so the input rules are tested without a
// display.

#include "engine/input/key_code.hpp"
#include "engine/input/keyboard.hpp"
#include "engine/input/mouse_motion.hpp"

#include <cstdint>
#include <glm/vec2.hpp>
#include <span>
#include <vector>

namespace engine {

enum class WindowEventKind : std::uint8_t {
    Key,               // `key` went down (`pressed`) or up
    Focus,             // the window gained (`focused`) or lost keyboard focus
    MouseMoved,        // the mouse moved by `delta` (x to the right, y down): the device's own
                       // units where the platform gives them, else the cursor's logical pixels
    CloseRequested,    // the user asked to close the window
    FramebufferResized // the drawable area is now `size` pixels (0 x 0 when minimised)
};

struct WindowEvent {
    WindowEventKind kind = WindowEventKind::Key;
    KeyCode key = KeyCode::Unknown;
    bool pressed = false;
    bool focused = false;
    glm::vec2 delta{0.0f};
    glm::uvec2 size{0u};
};

/// Feeds key presses and releases into `keyboard`, releases every held key when focus goes (the
/// releases that follow would go to another window), and appends one MouseMotion per
/// mouse movement. Keys the engine has no code for are dropped. Call after the keyboard's
/// `clear_frame`.
void apply_input_events(std::span<const WindowEvent> events, Keyboard& keyboard,
                        std::vector<MouseMotion>& motions);

} // namespace engine
