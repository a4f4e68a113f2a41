#pragma once
// The engine without a window or GL: the core plus the mesh and material stores. Tests and
// benchmarks build the game on it; the game itself adds the default plugins, which add the same
// stores and the platform on top.

#include "engine/app/core_plugin.hpp"
#include "engine/assets/add_asset.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"

namespace engine {

struct HeadlessPlugins {
    void build(App& app) const {
        app.add_plugins(CorePlugin{});
        add_asset<Mesh>(app);
        add_asset<StandardMaterial>(app);
    }
};

} // namespace engine
