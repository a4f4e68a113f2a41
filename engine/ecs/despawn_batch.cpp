// Despawning many entities at once, as a level's teardown does: despawned one by one, each entity
// visits every storage and each removal moves another component into its place; in a batch the
// doomed are marked first and every storage drops them in one pass.

#include "engine/ecs/world.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace engine {

namespace {

/// Marks `e` and its live descendants, and lists their indices children first, the order in
/// which despawning `e` alone frees them.
void mark_tree(World& world, Entity e, std::vector<std::uint8_t>& doomed,
               std::vector<std::uint32_t>& freed) {
    doomed[e.index] = 1;
    if (const Children* children = world.get<Children>(e); children != nullptr) {
        for (const Entity child : children->entities) {
            if (world.alive(child) && doomed[child.index] == 0) {
                mark_tree(world, child, doomed, freed);
            }
        }
    }
    freed.push_back(e.index);
}

} // namespace

void World::despawn_batch(std::span<const Entity> roots) {
    std::vector<std::uint8_t> doomed(generations_.size(), 0);
    std::vector<std::uint32_t> freed;
    freed.reserve(roots.size());
    std::vector<Entity> unlinked; // roots whose own despawn unlinks them from their parent
    for (const Entity e : roots) {
        if (alive(e) && doomed[e.index] == 0) {
            mark_tree(*this, e, doomed, freed);
            unlinked.push_back(e);
        }
    }
    // A parent that goes too takes its child list with it; one that stays loses the child.
    for (const Entity e : unlinked) {
        if (const ChildOf* link = get<ChildOf>(e);
            link != nullptr && alive(link->parent) && doomed[link->parent.index] == 0) {
            if (Children* siblings = get<Children>(link->parent); siblings != nullptr) {
                std::erase(siblings->entities, e);
            }
        }
    }
    for (auto& s : storages_) {
        if (s) {
            s->remove_marked(doomed);
        }
    }
    for (const std::uint32_t index : freed) {
        alive_[index] = false;
        ++generations_[index];
        free_.push_back(index);
        --live_count_;
    }
}

} // namespace engine
