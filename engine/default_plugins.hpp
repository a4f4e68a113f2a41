#pragma once
// The engine as a game runs it: the headless core with the mesh and material stores, and the
// window that takes input, draws the world and its UI, and owns the main loop.

#include "engine/headless_plugins.hpp"
#include "engine/window/window_plugin.hpp"

namespace engine {

struct DefaultPlugins {
    WindowPlugin window{};
    void build(App& app) const { app.add_plugins(HeadlessPlugins{}, window); }
};

} // namespace engine
