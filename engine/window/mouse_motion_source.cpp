#include "engine/window/mouse_motion_source.hpp"

#include <algorithm>
#include <cmath>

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
                sum += input.value;
                moved = true;
            }
            break;
        case RawPointerInput::Kind::Position: {
            // Positions are followed while unfocused too, so the first step after the focus
            // comes back starts where the device then is. A NaN axis did not change.
            auto known =
                std::find_if(positions_.begin(), positions_.end(),
                             [&](const DevicePosition& p) { return p.device == input.device; });
            if (known == positions_.end()) {
                positions_.push_back({input.device, input.value});
                break;
            }
            glm::vec2 step{0.0f};
            for (int axis = 0; axis < 2; ++axis) {
                const float now = input.value[axis];
                if (std::isnan(now)) {
                    continue;
                }
                if (!std::isnan(known->at[axis])) {
                    step[axis] = now - known->at[axis];
                }
                known->at[axis] = now;
            }
            if (focused_) {
                sum += step;
                moved = true;
            }
            break;
        }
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
