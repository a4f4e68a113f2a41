#include "engine/transform/propagate.hpp"

#include "engine/transform/transform.hpp"

#include <algorithm>

namespace engine {

namespace {

void derive_subtree(World& world, Entity e, const GlobalTransform& parent, bool has_parent) {
    const Transform* local = world.get<Transform>(e);
    if (local == nullptr) {
        return; // a transformless node breaks the chain below it
    }
    const GlobalTransform global = has_parent ? parent.mul(*local) : GlobalTransform::from(*local);
    if (GlobalTransform* g = world.get<GlobalTransform>(e)) {
        *g = global;
    } else {
        world.insert(e, GlobalTransform{global});
    }
    if (const Children* children = world.get<Children>(e)) {
        for (Entity child : children->entities) {
            derive_subtree(world, child, global, true);
        }
    }
}

} // namespace

void propagate_transforms(World& world, Tick since) {
    Storage<Transform>* transforms = world.storage_if<Transform>();
    if (transforms == nullptr) {
        return;
    }
    Storage<GlobalTransform>& globals = world.storage<GlobalTransform>();
    // Every transform gets a world transform: a level's worth of new ones grows the storage once.
    world.reserve<GlobalTransform>(transforms->size() -
                                   std::min(transforms->size(), globals.size()));
    const Storage<ChildOf>* links = world.storage_if<ChildOf>();
    // A new parent link counts like a moved transform: a reparented entity's world pose changes
    // although its own transform does not.
    const auto relinked = [&](Entity e) {
        const std::uint32_t s = links != nullptr ? links->slot(e) : Storage<ChildOf>::npos;
        return s != Storage<ChildOf>::npos && links->changed_tick(s) > since;
    };
    // Dirty entities are collected first: deriving may insert GlobalTransforms, and a subtree
    // walk must not run while the transform storage is being iterated by index.
    std::vector<Entity> dirty;
    for (std::uint32_t s = 0; s < transforms->size(); ++s) {
        const Entity e = transforms->entity_at(s);
        if (transforms->changed_tick(s) > since || !globals.contains(e) || relinked(e)) {
            dirty.push_back(e);
        }
    }
    for (Entity e : dirty) {
        const ChildOf* link = world.get<ChildOf>(e);
        if (link == nullptr) {
            derive_subtree(world, e, GlobalTransform{}, false);
        } else if (const GlobalTransform* parent = world.get<GlobalTransform>(link->parent)) {
            derive_subtree(world, e, GlobalTransform{*parent}, true);
        } else {
            derive_subtree(world, e, GlobalTransform{}, false);
        }
    }
}

} // namespace engine
