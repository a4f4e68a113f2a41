#pragma once
// The windowed main loop: opens the primary window, feeds its input and the frame clock into the
// world before every update, draws the world after it and presents the frame. The app exits on
// an exit request or once the window is closed.

#include "engine/app/app.hpp"
#include "engine/window/window_settings.hpp"

namespace engine {

struct WindowPlugin {
    WindowSettings primary_window{};
    void build(App& app) const;
};

/// The loop WindowPlugin installs. A window or GL context that cannot be made ends the process at
/// once, with the reason on standard error and a failure status.
AppExit run_windowed(App& app, const WindowSettings& settings);

} // namespace engine
