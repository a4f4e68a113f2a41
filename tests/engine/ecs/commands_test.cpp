#include "engine/ecs/commands.hpp"
#include "engine/ecs/world.hpp"
#include "test_components.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace engine::test {
namespace {

TEST(Commands, ApplyInTheOrderQueued) {
    World world;
    CommandQueue queue;
    Commands commands(world, queue);
    const Entity e = commands.spawn(Name{"first"});
    commands.insert(e, Name{"second"});
    commands.add([](World& w) { w.insert_resource(Position{3.0f}); });
    commands.despawn(e);
    const Entity kept = commands.spawn(Name{"kept"});

    EXPECT_EQ(world.get<Name>(e), nullptr); // nothing happens before the queue is applied
    queue.apply(world);

    EXPECT_FALSE(world.alive(e));
    EXPECT_EQ(world.get<Name>(kept)->value, "kept");
    EXPECT_EQ(world.resource<Position>().x, 3.0f);
    EXPECT_TRUE(queue.empty());
}

TEST(Commands, ReservedChildIsSpawnedWithItsParentLink) {
    World world;
    CommandQueue queue;
    Commands commands(world, queue);
    const Entity parent = commands.spawn(Marker{});
    const Entity child = commands.spawn_child(parent, Name{"child"});
    EXPECT_NE(parent, child);
    queue.apply(world);

    ASSERT_NE(world.get<ChildOf>(child), nullptr);
    EXPECT_EQ(world.get<ChildOf>(child)->parent, parent);
    EXPECT_EQ(world.get<Children>(parent)->entities, std::vector<Entity>{child});
    EXPECT_EQ(world.get<Name>(child)->value, "child");
}

TEST(Commands, QueueSurvivesManyLargeCommandsAcrossBlocks) {
    // More than one arena block of commands holding heap-owning components.
    World world;
    CommandQueue queue;
    Commands commands(world, queue);
    std::vector<Entity> spawned;
    for (int i = 0; i < 5000; ++i) {
        spawned.push_back(
            commands.spawn(Name{std::string(40, 'a') + std::to_string(i)}, Position{float(i)}));
    }
    queue.apply(world);
    for (int i = 0; i < 5000; ++i) {
        EXPECT_EQ(world.get<Name>(spawned[i])->value, std::string(40, 'a') + std::to_string(i));
    }
    // The queue is reused.
    commands.despawn(spawned[0]);
    queue.apply(world);
    EXPECT_EQ(world.entity_count(), 4999u);
}

TEST(Commands, QueuedSpawnsGrowEachStorageOnceBeforeTheyAreApplied) {
    // A level's spawns: the storages make room for all of them at the start of the apply, so
    // no component moves while the queue runs (and the first one's address holds throughout).
    World world;
    CommandQueue queue;
    Commands commands(world, queue);
    const Position* first_seen = nullptr;
    commands.spawn(Position{0.0f}, Marker{});
    commands.add([&](World& w) { first_seen = &w.storage<Position>().at(0); });
    for (int i = 1; i < 5000; ++i) {
        commands.spawn(Position{float(i)}, Marker{});
    }
    const Position* last_seen = nullptr;
    commands.add([&](World& w) { last_seen = &w.storage<Position>().at(0); });
    queue.apply(world);
    ASSERT_NE(first_seen, nullptr);
    EXPECT_EQ(first_seen, last_seen);
    EXPECT_EQ(world.storage<Position>().size(), 5000u);
    EXPECT_EQ(world.storage<Marker>().size(), 5000u);
    EXPECT_EQ(world.storage<Position>().at(4999).x, 4999.0f);
}

} // namespace
} // namespace engine::test
