#include "engine/app/core_plugin.hpp"

#include "engine/core/time.hpp"
#include "engine/input/keyboard.hpp"
#include "engine/input/mouse_motion.hpp"
#include "engine/transform/propagate.hpp"

namespace engine {

namespace {
// When transforms last propagated, in any stage: a propagation leaves every world transform
// current, so the next one, in whichever stage, derives only what changed since. A frame that
// propagates in its state transition thus does not derive the new level's entities again after
// its update.
struct LastPropagation {
    Tick tick = 0;
};

// An exclusive system: it walks parent links across all entities, so it takes the whole world.
void propagate_transforms_system(World& world) {
    Tick& last = world.resource<LastPropagation>().tick;
    propagate_transforms(world, last);
    last = world.tick();
}

void clear_frame_input(ResMut<Keyboard> keyboard) {
    keyboard->clear_frame();
}
} // namespace

void CorePlugin::build(App& app) const {
    app.init_resource<Time>();
    app.init_resource<Keyboard>();
    app.init_resource<LastPropagation>();
    app.add_event<MouseMotion>();
    app.add_systems(Stage::PostStartup, propagate_transforms_system);
    // Only a frame whose state changed has anything new to derive before Update.
    app.add_systems(Stage::StateTransition,
                    SystemGroup(propagate_transforms_system).run_if(state_changed));
    app.add_systems(Stage::PostUpdate, propagate_transforms_system);
    // "Just pressed" means pressed since the end of the last frame: the platform reports the
    // presses between frames, and they are forgotten once the frame that saw them ends.
    app.add_systems(Stage::Last, clear_frame_input);
}

} // namespace engine
