#include "engine/window/window_plugin.hpp"

#include "engine/core/time.hpp"
#include "engine/ecs/events.hpp"
#include "engine/window/frame_clock.hpp"
#include "engine/window/frame_renderer.hpp"
#include "engine/window/window.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace engine {

namespace {

// How long a minimised window sleeps waiting for events between updates: it has nothing to
// present, so nothing else paces the loop.
constexpr double minimised_wait_seconds = 1.0 / 60.0;

constexpr float min_ui_scale = 0.25f;
constexpr float max_ui_scale = 8.0f;

// Without a window there is nothing to run: the process ends here, whatever the app's caller would
// do with an outcome, so a missing display or GL driver is never mistaken for a clean quit.
[[noreturn]] void fail(const WindowSettings& settings, const char* what, const std::string& why) {
    std::fprintf(stderr, "%s: %s: %s\n", settings.title.c_str(), what, why.c_str());
    std::exit(EXIT_FAILURE);
}

} // namespace

float ui_scale_factor(glm::vec2 content_scale) {
    const float scale = content_scale.x;
    if (!std::isfinite(scale) || scale <= 0.0f) {
        return 1.0f;
    }
    return std::clamp(scale, min_ui_scale, max_ui_scale);
}

void WindowPlugin::build(App& app) const {
    app.set_runner([settings = primary_window](App& a) { return run_windowed(a, settings); });
}

AppExit run_windowed(App& app, const WindowSettings& settings) {
    WindowResult opened = Window::create(settings);
    if (!opened.window) {
        fail(settings, "cannot open the window", opened.error);
    }
    Window& window = *opened.window;
    FrameRendererResult made = FrameRenderer::create();
    if (!made.renderer) {
        fail(settings, "cannot set up the renderer", made.error);
    }
    FrameRenderer& renderer = *made.renderer;

    World& world = app.world();
    FrameClock clock;
    std::vector<MouseMotion> motions;
    bool minimised = false;
    for (;;) {
        const auto events =
            minimised ? window.wait_events(minimised_wait_seconds) : window.poll_events();
        motions.clear();
        apply_input_events(events, world.resource<Keyboard>(), motions);
        auto& motion_events = world.resource<Events<MouseMotion>>();
        for (const MouseMotion& m : motions) {
            motion_events.send(m);
        }
        // A closed window is gone: with no window left open there is nothing to run.
        if (window.close_requested()) {
            return AppExit::success();
        }
        clock.advance(world.resource<Time>());

        app.update();
        if (const auto exit = app.exit_requested()) {
            return *exit;
        }

        const glm::uvec2 framebuffer = window.framebuffer_size();
        minimised = framebuffer.x == 0 || framebuffer.y == 0;
        if (!minimised) {
            // The UI is laid out in this frame's framebuffer at the display's content scale: one
            // size and one factor read together, so no resize in flight can pair a new width
            // with an old one.
            renderer.draw(world, framebuffer, ui_scale_factor(window.content_scale()));
            window.swap_buffers();
        }
    }
}

} // namespace engine
