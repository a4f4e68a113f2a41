#include "engine/window/mouse_motion_source.hpp"

namespace engine {

namespace {
WindowEvent mouse_moved(glm::vec2 delta) {
    WindowEvent e;
    e.kind = WindowEventKind::MouseMoved;
    e.delta = delta;
    return e;
}
} // namespace

void MouseMotionFeed::cursor_at(glm::dvec2 position, std::vector<WindowEvent>& out) {
    if (raw_) {
        return; // the raw source has this motion, and more
    }
    if (has_cursor_) {
        out.push_back(mouse_moved(glm::vec2(position - cursor_)));
    }
    cursor_ = position;
    has_cursor_ = true;
}

void MouseMotionFeed::take_raw(std::span<const RawPointerInput> inputs,
                               std::vector<WindowEvent>& out) {
    glm::vec2 sum{0.0f};
    bool moved = false;
    for (const RawPointerInput& input : inputs) {
        switch (input.kind) {
        case RawPointerInput::Kind::Motion:
            // Motion while another window has the focus is that window's: it never counts here,
            // and since raw motion is relative, none is owed when the focus comes back.
            if (focused_) {
                sum += input.delta;
                moved = true;
            }
            break;
        case RawPointerInput::Kind::FocusGained:
            focused_ = true;
            break;
        case RawPointerInput::Kind::FocusLost:
            focused_ = false;
            break;
        }
    }
    if (moved) {
        out.push_back(mouse_moved(sum));
    }
}

} // namespace engine
