#pragma once
// Where a window's mouse motion comes from. A game turns by the mouse's own motion, which goes on
// when the cursor stops at the edge of the screen or leaves the window; the cursor's positions
// lose exactly that part. So a platform source reads the device's relative motion (on X11 the X
// Input extension's raw motion, in raw_motion_x11.cpp) together with the window's focus, in the
// order the platform delivered them, and MouseMotionFeed turns that into the window's MouseMoved
// events. Where no such source exists the feed falls back to the cursor's movement inside the
// window. The feed knows no platform, so its rules are tested without a display.

#include "engine/window/window_events.hpp"

#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct GLFWwindow;

namespace engine {

/// One thing a raw source saw, in the platform's order.
struct RawPointerInput {
    enum class Kind : std::uint8_t {
        Motion,      // the device moved by `value` (its own units, x to the right, y down)
        Position,    // an absolute device (a tablet, a touch screen) is at `value` on its surface;
                     // a NaN axis did not change
        FocusGained, // the window now has the input focus
        FocusLost,   // another window (or none) has it
    };
    Kind kind = Kind::Motion;
    glm::vec2 value{0.0f};
    int device = 0; // Position: which device, as the platform numbers them
};

/// A platform's open raw source for one window. Opaque: each platform's file defines it.
struct RawMotionSource;
struct RawMotionSourceDeleter {
    void operator()(RawMotionSource* source) const;
};
using RawMotionSourcePtr = std::unique_ptr<RawMotionSource, RawMotionSourceDeleter>;

struct RawMotionOpening {
    RawMotionSourcePtr source; // null where the platform gives no raw motion
    bool focused = false;      // whether the window had the focus when the source opened
    std::string unavailable;   // why there is no source
};

/// Opens the raw source for `window`. Leaves the window's own event handling untouched.
[[nodiscard]] RawMotionOpening open_raw_motion_source(GLFWwindow* window);
/// Appends what the source saw since the last call, in order, without waiting.
void read_raw_motion(RawMotionSource& source, std::vector<RawPointerInput>& out);

/// Turns a window's motion sources into MouseMoved events, one poll at a time.
class MouseMotionFeed {
  public:
    /// `raw`: a raw source feeds this window, which had the focus (`focused`) when it opened.
    /// Without one, motion is the cursor's movement inside the window.
    MouseMotionFeed(bool raw, bool focused) : raw_(raw), focused_(focused) {}

    [[nodiscard]] bool raw() const { return raw_; }
    [[nodiscard]] bool focused() const { return focused_; }

    /// The cursor is at `position` (logical pixels) inside the window. Without a raw source the
    /// movement since the last position is appended as a MouseMoved event to `out`.
    void cursor_at(glm::dvec2 position, std::vector<WindowEvent>& out);
    /// The cursor entered or left the window: where it left and where it came back are
    /// unrelated, so that jump is no motion.
    void cursor_crossed() { has_cursor_ = false; }

    /// One poll's raw inputs, in order: the motion made while the window had the focus, summed
    /// in that order, is appended to `out` as one MouseMoved event (none if there was none). An
    /// absolute device's motion is the step from its previous position.
    void take_raw(std::span<const RawPointerInput> inputs, std::vector<WindowEvent>& out);

  private:
    bool raw_;
    bool focused_;
    glm::dvec2 cursor_{0.0};
    bool has_cursor_ = false; // a difference needs a position before it
    struct DevicePosition {
        int device = 0;
        glm::vec2 at{0.0f};
    };
    std::vector<DevicePosition> positions_; // each absolute device's last position, focused or not
};

} // namespace engine
