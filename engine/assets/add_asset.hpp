#pragma once
// Registering an asset store with an app: the store as a resource and its upkeep at the end of
// every frame.

#include "engine/app/app.hpp"
#include "engine/assets/assets.hpp"

namespace engine {

/// Registers an asset store, whose unused assets are freed at the end of every frame.
template <typename T>
void add_asset(App& app) {
    if (app.world().get_resource<Assets<T>>() == nullptr) {
        app.insert_resource(Assets<T>{});
        app.add_systems(Stage::Last, [](ResMut<Assets<T>> assets) { assets->free_unused(); });
    }
}

} // namespace engine
