#pragma once
// The application shell's two entry points besides `main`, both defined in main.cpp: the tests and
// the soak benchmark build the game on a headless app through the same `add_game` the game runs.

#include "engine/app/app.hpp"
#include "engine/app/system.hpp"
#include "engine/assets/assets.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "maze/maze.hpp"
#include "wendrils/wendrils.hpp"

namespace vennaroth {

/// The start-up scene: the rig in the centre room, two lights, the first maze.
void setup(engine::Commands commands, engine::ResMut<engine::Assets<engine::Mesh>> meshes,
           engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
           engine::Res<WendrilDensity> density, engine::Res<MazeConfig> config);

/// The game's state machine, resources with their start values and schedule, on an app that
/// already has the engine's plugins (default or headless) and the physics layer's.
void add_game(engine::App& app);

} // namespace vennaroth
