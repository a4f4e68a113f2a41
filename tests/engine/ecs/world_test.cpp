/*
 * Pins down the World's rules for entity ids, resources, parent and child links, component storage
 * and the removal log. Each test builds its own World, changes it through the public calls and
 * then checks both what went away and what had to stay. The last test covers calls that break a
 * precondition, which must end the process with a given message.
 */
#include "engine/ecs/world.hpp"
#include "test_components.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace engine::test {
namespace {

TEST(World, DespawnedIdNeverAliasesTheEntityThatReusesItsSlot) {
    World world;
    const Entity first = world.spawn(Position{1.0f});
    world.despawn(first);
    const Entity second = world.spawn(Position{2.0f});

    // The ids must share an index, or the checks below would say nothing about reuse. What tells
    // the two apart is whatever else the id carries.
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

// Two trees stand side by side: a chain of three and a pair. Despawning the root of the chain must
// reach the grandchild through the child, which leaves 2 of the 5 entities and 2 of the 5 markers.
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
    // With values 0 to 4 stored in order, this moves 4 into the first slot, giving 4, 1, 2, 3. The
    // removal below then moves 3 into the slot of 2, giving 4, 1, 3, so two entities have to be
    // found at a new place.
    world.despawn(entities[0]);
    world.remove<Position>(entities[2]);
    // Inserting again after a removal must give the entity a new component rather than revive the
    // old slot, which now belongs to another entity.
    world.insert(entities[2], Position{20.0f});

    EXPECT_FALSE(world.has<Position>(entities[0]));
    const float expected[] = {0.0f, 1.0f, 20.0f, 3.0f, 4.0f};
    for (int i = 1; i < 5; ++i) {
        ASSERT_NE(world.get<Position>(entities[i]), nullptr) << i;
        EXPECT_EQ(world.get<Position>(entities[i])->x, expected[i]) << i;
    }
    // Five were spawned, two taken out and one put back.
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

    // The assertion stops the test before the next line would dereference a null pointer.
    ASSERT_NE(world.get<Children>(parent), nullptr);
    EXPECT_EQ(world.get<Children>(parent)->entities, std::vector<Entity>{b});
}

// Despawning logs a removal in the storage of the component just as an explicit remove would have
// to be noticed by readers; the log stays until clear_removed is called.
TEST(World, RemovedComponentsAreLoggedUntilCleared) {
    World world;
    const Entity e = world.spawn(Position{}, Marker{});
    world.despawn(e);
    EXPECT_EQ(world.storage<Position>().removed(), std::vector<Entity>{e});
    world.clear_removed();
    EXPECT_TRUE(world.storage<Position>().removed().empty());
}

TEST(WorldDeathTest, BrokenPreconditionsStopWithTheirMessageAndTheFailedCheck) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything and get
        // their world as an argument.
        void (*act)(World&);
        // A regular expression, not literal text, hence the escaped parentheses around the failed
        // check.
        const char* expected;
    };
    const Case cases[] = {
        {"insert on a dead entity",
         [](World& w) {
             const Entity e = w.spawn_empty();
             w.despawn(e);
             w.insert(e, Marker{});
         },
         "assertion failed: insert on a dead entity\n  check \\(alive\\(e\\)\\) at "
         ".*world\\.hpp:[0-9]+"},
        {"child of a dead parent",
         [](World& w) {
             const Entity parent = w.spawn_empty();
             w.despawn(parent);
             w.add_child(parent, w.spawn_empty());
         },
         "assertion failed: add_child with a dead entity\n  check \\(alive\\(parent\\) && "
         "alive\\(child\\)\\) at .*world\\.cpp:[0-9]+"},
        // The message names the missing type, so a fixture that forgot one is told which.
        {"missing resource", [](World& w) { (void)w.resource<Position>(); },
         "assertion failed: a system asked for a resource that was never inserted: "
         "engine::test::Position\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The statement runs in a child process that is expected to die, so each case makes its
        // World inside it and the loop goes on in the parent.
        EXPECT_DEATH(
            {
                World world;
                c.act(world);
            },
            c.expected);
    }
}

} // namespace
} // namespace engine::test
