#pragma once
// The engine's headless core: the frame clock, keyboard and mouse-motion input state, transform
// propagation and the end-of-frame upkeep. Every app has it; the window plugin feeds the input and
// the clock, tests set them by hand before `update`.

#include "engine/app/app.hpp"
#include "engine/assets/assets.hpp"

namespace engine {

struct CorePlugin {
    void build(App& app) const;
};

/// Registers an asset store, whose unused assets are freed at the end of every frame.
template <typename T>
void add_asset(App& app) {
    if (app.world().get_resource<Assets<T>>() == nullptr) {
        app.insert_resource(Assets<T>{});
        app.add_systems(Stage::Last, [](ResMut<Assets<T>> assets) { assets->free_unused(); });
    }
}

} // namespace engine
