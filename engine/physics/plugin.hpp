#pragma once
// The physics layer's default plugin set: the collision world as a resource, kept in step with
// the entity world after the game's systems; movers query it through `MoveAndSlide`
// (move_and_slide.hpp).
//
// Colliders are taken to sit on root entities: their pose is their own Transform (scale unused),
// so the sync needs no propagated world transforms. What a frame's per-frame stage spawns, moves
// or despawns is in the collision world from the next frame's per-frame stage on; what start-up
// spawns is there for the first frame, and what a state change's systems do is there for the
// per-frame stage of the frame that carried the change out.

#include "engine/app/app.hpp"
#include "engine/physics/components.hpp"
#include "engine/physics/physics_world.hpp"

namespace engine {

struct PhysicsPlugins {
    void build(App& app) const;
};

/// Brings the collision world in step with the entity world: adds new colliders, re-adds replaced
/// ones, moves those whose Transform was written, removes those whose entity or collider went.
void sync_physics(World& world);

} // namespace engine
