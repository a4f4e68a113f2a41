#pragma once
// The system parameter through which movers make the move-and-slide query over the collision world
// (PhysicsWorld::move_and_slide; its settings, filter and result are in slide_query.hpp).

#include "engine/app/system.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/slide_query.hpp"

namespace engine {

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

} // namespace engine
