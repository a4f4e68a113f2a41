#include "engine/app/system.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/world.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;

namespace {

struct Position {
    float x = 0.0f;
};
struct Name {
    std::string value;
};
struct Marker {};
struct Other {};

TEST(World, DespawnedIdNeverAliasesTheEntityThatReusesItsSlot) {
    World world;
    const Entity first = world.spawn(Position{1.0f});
    world.despawn(first);
    const Entity second = world.spawn(Position{2.0f});

    EXPECT_EQ(first.index, second.index);
    EXPECT_FALSE(world.alive(first));
    EXPECT_TRUE(world.alive(second));
    EXPECT_EQ(world.get<Position>(first), nullptr);
    EXPECT_EQ(world.get<Position>(second)->x, 2.0f);
    world.despawn(first); // a stale id is ignored, not applied to the new entity
    EXPECT_TRUE(world.alive(second));
}

TEST(World, InsertingAResourceReplacesTheOldValue) {
    World world;
    world.insert_resource(Position{1.0f});
    world.insert_resource(Position{5.0f});
    EXPECT_EQ(world.resource<Position>().x, 5.0f);
    EXPECT_EQ(world.init_resource<Position>().x, 5.0f); // init keeps what is there
}

TEST(World, DespawnTakesTheWholeSubtreeAndNothingElse) {
    World world;
    const Entity root = world.spawn(Marker{});
    const Entity child = world.spawn(Marker{});
    const Entity grandchild = world.spawn(Marker{});
    const Entity sibling_root = world.spawn(Marker{});
    const Entity kept_child = world.spawn(Marker{});
    world.add_child(root, child);
    world.add_child(child, grandchild);
    world.add_child(sibling_root, kept_child);

    world.despawn(root);

    EXPECT_FALSE(world.alive(root));
    EXPECT_FALSE(world.alive(child));
    EXPECT_FALSE(world.alive(grandchild));
    EXPECT_TRUE(world.alive(sibling_root));
    EXPECT_TRUE(world.alive(kept_child));
    EXPECT_EQ(world.entity_count(), 2u);
    EXPECT_EQ(world.storage<Marker>().size(), 2u);
}

TEST(World, RemovingAComponentKeepsEveryOtherEntitysOwn) {
    // Removal moves the last component into the freed slot; each entity must still find its own.
    World world;
    std::vector<Entity> entities;
    for (int i = 0; i < 5; ++i) {
        entities.push_back(world.spawn(Position{float(i)}));
    }
    world.despawn(entities[0]);
    world.remove<Position>(entities[2]);
    world.insert(entities[2], Position{20.0f});

    EXPECT_FALSE(world.has<Position>(entities[0]));
    const float expected[] = {0.0f, 1.0f, 20.0f, 3.0f, 4.0f};
    for (int i = 1; i < 5; ++i) {
        ASSERT_NE(world.get<Position>(entities[i]), nullptr) << i;
        EXPECT_EQ(world.get<Position>(entities[i])->x, expected[i]) << i;
    }
    EXPECT_EQ(world.storage<Position>().size(), 4u);
}

TEST(World, DespawningAChildUnlinksItFromItsParent) {
    World world;
    const Entity parent = world.spawn(Marker{});
    const Entity a = world.spawn(Marker{});
    const Entity b = world.spawn(Marker{});
    world.add_child(parent, a);
    world.add_child(parent, b);

    world.despawn(a);

    ASSERT_NE(world.get<Children>(parent), nullptr);
    EXPECT_EQ(world.get<Children>(parent)->entities, std::vector<Entity>{b});
}

TEST(World, RemovedComponentsAreLoggedUntilCleared) {
    World world;
    const Entity e = world.spawn(Position{}, Marker{});
    world.despawn(e);
    EXPECT_EQ(world.storage<Position>().removed(), std::vector<Entity>{e});
    world.clear_removed();
    EXPECT_TRUE(world.storage<Position>().removed().empty());
}

// --- Queries
// --------------------------------------------------------------------------------------

class QueryTest : public ::testing::Test {
  protected:
    template <typename... Ts>
    Query<Ts...> query() {
        return Query<Ts...>(world, {0, world.advance_tick()});
    }
    World world;
};

TEST_F(QueryTest, WithAndWithoutFilterTheMatches) {
    const Entity plain = world.spawn(Position{1.0f});
    const Entity marked = world.spawn(Position{2.0f}, Marker{});
    const Entity both = world.spawn(Position{3.0f}, Marker{}, Other{});

    auto collect = [](auto q) {
        std::vector<Entity> out;
        for (auto [e, p] : q) {
            (void)p;
            out.push_back(e);
        }
        return out;
    };
    EXPECT_EQ(collect(query<Entity, const Position>()), (std::vector<Entity>{plain, marked, both}));
    EXPECT_EQ(collect(query<Entity, const Position, With<Marker>>()),
              (std::vector<Entity>{marked, both}));
    EXPECT_EQ(collect(query<Entity, const Position, With<Marker>, Without<Other>>()),
              (std::vector<Entity>{marked}));
    EXPECT_EQ(collect(query<Entity, const Position, With<Name>>()), std::vector<Entity>{});
}

TEST_F(QueryTest, SingleIsTheOneMatchOrNothing) {
    EXPECT_EQ(query<Position>().single(), nullptr);
    const Entity a = world.spawn(Position{1.0f});
    ASSERT_NE(query<Position>().single(), nullptr);
    EXPECT_EQ(query<Position>().single()->x, 1.0f);
    auto pair = query<Entity, const Position>().single();
    ASSERT_TRUE(pair.has_value());
    EXPECT_EQ(std::get<0>(*pair), a);
    world.spawn(Position{2.0f});
    EXPECT_EQ(query<Position>().single(), nullptr);
    EXPECT_FALSE((query<Entity, const Position>().single().has_value()));
}

TEST_F(QueryTest, OnlyMutableTermsMarkComponentsChanged) {
    const Entity written = world.spawn(Position{1.0f});
    world.spawn(Position{2.0f}, Marker{});
    const std::uint32_t after_spawn = world.advance_tick();

    for (Position& p : query<Position, Without<Marker>>()) {
        p.x = 7.0f;
    }
    for (const Position& p : query<const Position>()) {
        (void)p;
    }

    EXPECT_EQ(world.get<Position>(written)->x, 7.0f);
    Query<Entity, Changed<Position>> changed(world, {after_spawn, world.advance_tick()});
    ASSERT_TRUE(changed.single().has_value());
    EXPECT_EQ(*changed.single(), written);
}

TEST_F(QueryTest, AddedSeesOnlyComponentsAddedSinceTheLastRun) {
    world.spawn(Position{});
    const std::uint32_t last_run = world.advance_tick();
    world.advance_tick();
    const Entity fresh = world.spawn(Position{});
    Query<Entity, Added<Position>> q(world, {last_run, world.advance_tick()});
    ASSERT_TRUE(q.single().has_value());
    EXPECT_EQ(*q.single(), fresh);
}

// --- Commands
// -------------------------------------------------------------------------------------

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

} // namespace
