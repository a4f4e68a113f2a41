#pragma once
// The collision world: the colliders of the entities, keyed by entity, and the move-and-slide
// query over them. Nothing here simulates: bodies are static or kinematic and move only through
// set_pose. Bullet's collision module does the narrow phase behind this class; no Bullet type
// appears in this header.
//
// Static bodies live in a bounding-volume tree built in one go by flush(), so a level build of
// tens of thousands of boxes is a batch of cheap adds and one build. Kinematic bodies live in a
// tree of their bounds fattened, which holds a body that moves a little; one added, or moved out
// of what the tree holds, joins a short list that queries scan, until a flush builds the tree
// again once that list has grown long. So add, set_pose and remove of a kinematic body count at
// once and need no flush.
//
// Queries are const and read only: several threads may query one world at once, as long as no
// thread changes it meanwhile.

#include "engine/ecs/entity.hpp"
#include "engine/physics/components.hpp"
#include "engine/physics/slide_query.hpp"

#include <cstddef>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>

namespace engine {

namespace detail {
struct PhysicsWorldData;
} // namespace detail

class PhysicsWorld {
  public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(PhysicsWorld&&) noexcept;
    PhysicsWorld& operator=(PhysicsWorld&&) noexcept;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// Adds the collider of `entity` at the given pose. A static body takes part in queries only
    /// after the next flush(); a kinematic one at once. Preconditions: no collider is held by an
    /// entity of the same index (`entity` itself or a stale id of its slot), the collider's sizes
    /// are positive (a capsule's segment may be 0) and `rotation` is a unit quaternion.
    void add(Entity entity, const Collider& collider, RigidBody body, CollisionLayers layers,
             glm::vec3 position, glm::quat rotation);
    /// Room for `count` colliders in all, of either kind, so that adding a level's worth grows
    /// nothing on the way. Reserved room that is never filled costs address space only.
    void reserve(std::size_t count);
    /// Moves the collider of `entity`. Cheap for a kinematic body; a static body's move needs a
    /// flush(), which rebuilds the static tree. Precondition: contains(entity).
    void set_pose(Entity entity, glm::vec3 position, glm::quat rotation);
    /// Removes the collider of `entity`; a static body's removal needs a flush().
    /// Precondition: contains(entity).
    void remove(Entity entity);
    [[nodiscard]] bool contains(Entity entity) const;
    /// Number of colliders, static and kinematic.
    [[nodiscard]] std::size_t size() const;

    /// Rebuilds the static tree if static bodies were added, moved or removed since the last
    /// flush, and the kinematic tree once many kinematic bodies have moved out of it. Call it once
    /// after each batch of changes (once a frame is the intent); it costs nothing when nothing
    /// changed.
    void flush();
    /// True when no static change waits for a flush().
    [[nodiscard]] bool is_flushed() const;

    /// Moves `shape` from `position` (posed by `rotation`) by velocity x time_step, sliding along
    /// what it meets: it pushes the shape out of the colliders it overlaps, sweeps it along the
    /// motion to the first surface that the filter lets through and `on_hit` accepts, stops
    /// skin_width short of it along its normal, turns the velocity along the planes of the
    /// surfaces touched (one plane: projected onto it; two: along their crossing line; more with
    /// no way out: stopped) and goes on with the time left, at most max_slide_iterations sweeps,
    /// and finally pushes out of overlaps once more. A zero time step still pushes out; with no
    /// overlap either the position comes back unchanged. Precondition: is_flushed().
    [[nodiscard]] SlideResult move_and_slide(const Collider& shape, glm::vec3 position,
                                             glm::quat rotation, glm::vec3 velocity,
                                             float time_step, const SlideSettings& settings,
                                             const QueryFilter& filter, HitCallback on_hit) const;

  private:
    std::unique_ptr<detail::PhysicsWorldData> data_;
};

} // namespace engine
