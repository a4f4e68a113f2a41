#include "engine/physics/plugin.hpp"

#include "engine/transform/transform.hpp"

namespace engine {

namespace {
// The tick up to which the collision world has seen the entity world's changes.
struct PhysicsSyncTick {
    Tick seen = 0;
};

void sync_physics_system(World& world) {
    sync_physics(world);
}
} // namespace

void sync_physics(World& world) {
    PhysicsWorld& physics = world.resource<PhysicsWorld>();
    Tick& seen = world.init_resource<PhysicsSyncTick>().seen;
    Storage<Collider>* colliders = world.storage_if<Collider>();
    Storage<Transform>* transforms = world.storage_if<Transform>();
    if (colliders != nullptr) {
        for (Entity e : colliders->removed()) {
            if (physics.contains(e) && !colliders->contains(e)) {
                physics.remove(e);
            }
        }
    }
    if (colliders != nullptr && transforms != nullptr) {
        physics.reserve(colliders->size());
        // A walk over the dense collider array comparing ticks: cheap enough at tens of thousands
        // of colliders, and no bookkeeping to keep right when entities come and go.
        for (std::uint32_t s = 0; s < colliders->size(); ++s) {
            const Entity e = colliders->entity_at(s);
            const std::uint32_t ts = transforms->slot(e);
            if (ts == Storage<Transform>::npos) {
                continue;
            }
            const Transform& t = transforms->at(ts);
            const bool collider_new = colliders->changed_tick(s) > seen;
            if (!collider_new && transforms->changed_tick(ts) <= seen) {
                continue;
            }
            if (!collider_new && physics.contains(e)) {
                physics.set_pose(e, t.translation, glm::normalize(t.rotation));
                continue;
            }
            // New, replaced, or given its Transform only now.
            if (physics.contains(e)) {
                physics.remove(e);
            }
            const RigidBody* body = world.get<RigidBody>(e);
            const CollisionLayers* layers = world.get<CollisionLayers>(e);
            physics.add(e, colliders->at(s), body ? *body : RigidBody::Static,
                        layers ? *layers : CollisionLayers{}, t.translation,
                        glm::normalize(t.rotation));
        }
    }
    physics.flush();
    seen = world.tick();
}

void PhysicsPlugins::build(App& app) const {
    app.insert_resource(PhysicsWorld{});
    app.add_systems(Stage::PostStartupSync, sync_physics_system);
    // After a state change's exit and enter systems: a level they rebuilt is what the frame's
    // movers collide with, not the one they despawned.
    app.add_systems(Stage::StateTransitionSync,
                    SystemGroup(sync_physics_system).run_if(state_changed));
    app.add_systems(Stage::PostUpdateSync, sync_physics_system);
}

} // namespace engine
