// Despawning a batch ends where despawning the same entities one by one ends: same survivors with
// the same components and child lists, same removal logs, and new entities get the same ids.

#include "engine/ecs/commands.hpp"
#include "engine/ecs/world.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace engine {
namespace {

struct Tag {
    int value = 0;
};
struct Mark {};

/// A forest: roots 0..5, each with two children, the first child with two of its own; every
/// entity tagged with its spawn number, every other one marked.
struct Forest {
    World world;
    std::vector<Entity> all;

    Forest() {
        for (int root = 0; root < 6; ++root) {
            const Entity r = add();
            const Entity a = add();
            const Entity b = add();
            world.add_child(r, a);
            world.add_child(r, b);
            world.add_child(a, add());
            world.add_child(a, add());
        }
        // A dead id in the list must be ignored: spawn one and despawn it at once.
        const Entity gone = add();
        world.despawn(gone);
    }
    Entity add() {
        const Entity e = world.spawn(Tag{static_cast<int>(all.size())});
        if (all.size() % 2 == 0) {
            world.insert(e, Mark{});
        }
        all.push_back(e);
        return e;
    }
};

struct Outcome {
    std::vector<int> alive_tags;                     // survivors' tags, sorted
    std::vector<std::vector<int>> children;          // each survivor's children's tags, by its tag
    std::vector<Entity> removed_tags, removed_marks; // sorted
    std::vector<Entity> new_ids;
    std::size_t count;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

Outcome outcome_of(Forest& f) {
    Outcome o;
    o.children.resize(f.all.size());
    for (const Entity e : f.all) {
        if (!f.world.alive(e)) {
            continue;
        }
        o.alive_tags.push_back(f.world.get<Tag>(e)->value);
        if (const Children* c = f.world.get<Children>(e)) {
            for (const Entity child : c->entities) {
                o.children[static_cast<std::size_t>(f.world.get<Tag>(e)->value)].push_back(
                    f.world.get<Tag>(child)->value);
            }
        }
    }
    std::sort(o.alive_tags.begin(), o.alive_tags.end());
    o.removed_tags = f.world.storage<Tag>().removed();
    o.removed_marks = f.world.storage<Mark>().removed();
    std::sort(o.removed_tags.begin(), o.removed_tags.end());
    std::sort(o.removed_marks.begin(), o.removed_marks.end());
    o.count = f.world.entity_count();
    for (int i = 0; i < 12; ++i) {
        o.new_ids.push_back(f.world.spawn_empty());
    }
    return o;
}

TEST(DespawnBatch, EndsWhereDespawningOneByOneEnds) {
    const struct {
        const char* name;
        std::vector<int> despawned; // indices into Forest::all; 30 is the dead id
    } cases[] = {
        {"whole trees", {0, 5, 10}},
        {"a child whose parent stays", {1, 7}},
        {"a child listed before its parent", {3, 1, 0}},
        {"listed twice, and a dead id", {12, 12, 30, 16}},
        {"everything", {0, 5, 10, 15, 20, 25}},
        {"leaves only", {3, 4, 8, 9, 13}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Forest one_by_one;
        Forest batched;
        std::vector<Entity> ids;
        for (const int i : c.despawned) {
            one_by_one.world.despawn(one_by_one.all[static_cast<std::size_t>(i)]);
            ids.push_back(batched.all[static_cast<std::size_t>(i)]);
        }
        batched.world.despawn_batch(ids);
        EXPECT_EQ(outcome_of(batched), outcome_of(one_by_one));
    }
}

TEST(DespawnBatch, QueuedDespawnsInARowApplyAsOneAndKeepTheirPlaceAmongOtherCommands) {
    World world;
    std::vector<Entity> level;
    for (int i = 0; i < 40; ++i) {
        level.push_back(world.spawn(Tag{i}));
    }
    CommandQueue queue;
    Commands commands(world, queue);
    for (const Entity e : level) {
        commands.despawn(e);
    }
    // Queued between the despawns and a late one: its id is reserved at once, and the despawns
    // around it must leave it alone.
    const Entity fresh = commands.spawn(Tag{100});
    commands.despawn(level[0]); // gone already: ignored
    queue.apply(world);
    EXPECT_EQ(world.entity_count(), 1u);
    ASSERT_TRUE(world.alive(fresh));
    EXPECT_EQ(world.get<Tag>(fresh)->value, 100);
    EXPECT_EQ(world.storage<Tag>().removed().size(), level.size());
}

} // namespace
} // namespace engine
