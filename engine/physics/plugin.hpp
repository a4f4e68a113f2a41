#pragma once
// The physics layer's default plugin set: the collision world as a resource, kept in step with
// the entity world after the game's systems, and the move-and-slide query as a system parameter.
//
// Colliders are taken to sit on root entities: their pose is their own Transform (scale unused).
// What a frame spawns, moves or despawns is in the collision world from the next frame's
// per-frame stage on; what start-up spawns is there for the first frame.

#include "engine/app/app.hpp"
#include "engine/physics/components.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/slide_query.hpp"

namespace engine {

struct PhysicsPlugins {
    void build(App& app) const;
};

/// The system parameter through which movers query the collision world.
class MoveAndSlide {
  public:
    explicit MoveAndSlide(const PhysicsWorld& world) : world_(&world) {}

    /// See PhysicsWorld::move_and_slide.
    [[nodiscard]] SlideResult move_and_slide(const Collider& shape, glm::vec3 position,
                                             glm::quat rotation, glm::vec3 velocity,
                                             float time_step, const SlideSettings& settings,
                                             const QueryFilter& filter, HitCallback on_hit) const {
        return world_->move_and_slide(shape, position, rotation, velocity, time_step, settings,
                                      filter, on_hit);
    }

  private:
    const PhysicsWorld* world_;
};

namespace detail {
template <>
struct Param<MoveAndSlide> {
    struct State {};
    static MoveAndSlide get(State&, World& w, SystemRun&) {
        return MoveAndSlide(w.resource<PhysicsWorld>());
    }
};
} // namespace detail

/// Brings the collision world in step with the entity world: adds new colliders, re-adds replaced
/// ones, moves those whose Transform was written, removes those whose entity or collider went.
void sync_physics(World& world);

} // namespace engine
