/*
 * Creates and destroys entities and keeps both sides of parent links, `ChildOf` and `Children`, in
 * agreement. Freed indices wait in `free_` for a later spawn, while a raised generation makes old
 * ids fail `alive`. Despawning unlinks the root from its parent, then tears down the subtree,
 * children first.
 */
#include "engine/ecs/world.hpp"

#include <algorithm>

namespace engine {

Entity World::spawn_empty() {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(generations_.size());
        generations_.push_back(0);
        alive_.push_back(false);
    }
    alive_[index] = true;
    ++live_count_;
    return {index, generations_[index]};
}

void World::despawn(Entity e) {
    if (!alive(e)) {
        return;
    }
    // Only the root needs unlinking, since its descendants' parents go down with it.
    if (const ChildOf* link = get<ChildOf>(e); link != nullptr) {
        if (Children* siblings = get<Children>(link->parent); siblings != nullptr) {
            std::erase(siblings->entities, e);
        }
    }
    despawn_tree(e);
}

void World::despawn_tree(Entity e) {
    if (Children* children = get<Children>(e); children != nullptr) {
        // The list is taken first: despawning a child must not edit the vector being walked.
        for (Entity child : std::exchange(children->entities, {})) {
            if (alive(child)) {
                despawn_tree(child);
            }
        }
    }
    for (auto& s : storages_) {
        if (s) {
            s->remove(e);
        }
    }
    alive_[e.index] = false;
    // After {5, 0} dies, the next spawn reuses index 5 as {5, 1}, so saved copies of {5, 0} no
    // longer match.
    ++generations_[e.index];
    free_.push_back(e.index);
    --live_count_;
}

void World::add_child(Entity parent, Entity child) {
    ENGINE_CHECK(alive(parent) && alive(child), "add_child with a dead entity");
    if (const ChildOf* old = get<ChildOf>(child); old != nullptr) {
        if (Children* siblings = get<Children>(old->parent); siblings != nullptr) {
            std::erase(siblings->entities, child);
        }
    }
    // Replaces any old link; re-adding `a` to its own parent turns [a, b] into [b, a].
    insert(child, ChildOf{parent});
    if (Children* children = get<Children>(parent); children != nullptr) {
        children->entities.push_back(child);
    } else {
        insert(parent, Children{{child}});
    }
}

void World::clear_removed() {
    for (auto& s : storages_) {
        if (s) {
            s->clear_removed();
        }
    }
}

} // namespace engine
