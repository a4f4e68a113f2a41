#pragma once
// The windowed main loop: opens the primary window, feeds its input and the frame clock into the
// world before every update, draws the world after it and presents the frame. The app exits on
// an exit request or once the window is closed.

#include "engine/app/app.hpp"
#include "engine/window/window_settings.hpp"

#include <glm/vec2.hpp>

namespace engine {

struct WindowPlugin {
    WindowSettings primary_window{};
    void build(App& app) const;
};

/// The UI scale factor of a frame from the window's content scale (its horizontal part): bounded
/// to what a real display gives, 0.25 to 8, and 1 where the platform reports no usable value. Any
/// value the platform reports gives a usable factor.
[[nodiscard]] float ui_scale_factor(glm::vec2 content_scale);

/// The loop WindowPlugin installs. A window or GL context that cannot be made ends the process at
/// once, with the reason on standard error and a failure status.
AppExit run_windowed(App& app, const WindowSettings& settings);

} // namespace engine
