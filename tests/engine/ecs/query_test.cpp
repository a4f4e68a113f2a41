/*
 * Checks which entities a query yields and how ticks decide what counts as changed or added. The
 * fixture owns one World, and its helper opens each query with last-run tick 0 and a freshly
 * advanced current tick. Tests about change detection build their Query by hand instead, because
 * there the exact pair of ticks is what decides the result. Spawns and writes therefore have to
 * happen in the right order relative to the advance_tick calls.
 */
#include "engine/ecs/query.hpp"
#include "engine/ecs/world.hpp"
#include "test_components.hpp"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace engine::test {
namespace {

class QueryTest : public ::testing::Test {
  protected:
    template <typename... Ts>
    Query<Ts...> query() {
        // The braces hold the tick of the previous run and the tick of this one. Every call
        // advances the world, so two queries made here never share a current tick.
        return Query<Ts...>(world, {0, world.advance_tick()});
    }
    World world;
};

TEST_F(QueryTest, WithAndWithoutFilterTheMatches) {
    const Entity plain = world.spawn(Position{1.0f});
    const Entity marked = world.spawn(Position{2.0f}, Marker{});
    const Entity both = world.spawn(Position{3.0f}, Marker{}, Other{});

    // The binding takes exactly two items, so this works only for queries that yield an entity and
    // one component; With and Without add no item.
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
    EXPECT_FALSE(query<Position>().single().has_value());
    const Entity a = world.spawn(Position{1.0f});
    ASSERT_TRUE(query<Position>().single().has_value());
    EXPECT_EQ((*query<Position>().single())->x, 1.0f);
    auto pair = query<Entity, const Position>().single();
    ASSERT_TRUE(pair.has_value());
    EXPECT_EQ(std::get<0>(*pair), a);
    EXPECT_NE(query<const Position>().single(), nullptr); // a read-only item is a plain reference
    // A second match makes single() empty again, just as no match did at the start: a null pointer
    // for a lone const term, an empty optional for the others.
    world.spawn(Position{2.0f});
    EXPECT_FALSE(query<Position>().single().has_value());
    EXPECT_EQ(query<const Position>().single(), nullptr);
    EXPECT_FALSE((query<Entity, const Position>().single().has_value()));
}

TEST_F(QueryTest, OnlyAWriteThroughAMutableTermMarksAComponentChanged) {
    const Entity written = world.spawn(Position{1.0f});
    const Entity read_mutably = world.spawn(Position{2.0f}, Marker{});
    const Entity read_only = world.spawn(Position{3.0f}, Other{});
    // Taken after the spawns, so that the spawns themselves do not count as changes in the window
    // opened below.
    const Tick after_spawn = world.advance_tick();

    float sum = 0.0f;
    for (auto [e, p] : query<Entity, Position>()) {
        if (e == written) {
            p->x = 7.0f;
        } else if (e == read_mutably) {
            // Binding to a const reference, like std::as_const, picks the read access of the item.
            // The mutable term alone must not mark the component.
            const Position& seen = p; // reading through the writable term
            sum += seen.x + std::as_const(p)->x;
        }
    }
    for (const Position& p : query<const Position, With<Other>>()) {
        sum += p.x;
    }

    // 2 + 2 from the two reads of the second entity and 3 from the third give 7.
    EXPECT_EQ(sum, 7.0f);
    EXPECT_EQ(world.get<Position>(written)->x, 7.0f);
    Query<Entity, Changed<Position>> changed(world, {after_spawn, world.advance_tick()});
    ASSERT_TRUE(changed.single().has_value());
    EXPECT_EQ(*changed.single(), written);
    EXPECT_FALSE(changed.matches(read_mutably));
    EXPECT_FALSE(changed.matches(read_only));
}

TEST_F(QueryTest, ChangeTicksStayOrderedPastTwoToTheThirtyTwo) {
    // A long session passes 2^32 system runs (some 50 days at 60 Hz and 16 runs a frame): a write
    // after that must still be newer than a run before it, and a write before that run older.
    constexpr Tick before_wrap = (Tick{1} << 32) - 2;
    world.spawn(Position{});
    const Entity fresh = world.spawn(Position{}, Marker{});
    for (auto p : Query<Position, Without<Marker>>(world, {0, before_wrap - 1})) {
        p->x = 1.0f;
    }
    // This run's tick is 2^32 + 2, which would be 2 if cut to 32 bits and so look older than
    // before_wrap.
    for (auto p : Query<Position, With<Marker>>(world, {0, before_wrap + 4})) {
        p->x = 2.0f;
    }

    // The window starts at 2^32 - 2. The first write, at 2^32 - 3, lies before it and the second,
    // at 2^32 + 2, inside it.
    Query<Entity, Changed<Position>> changed(world, {before_wrap, before_wrap + 5});
    ASSERT_TRUE(changed.single().has_value());
    EXPECT_EQ(*changed.single(), fresh);
}

TEST_F(QueryTest, AddedSeesOnlyComponentsAddedSinceTheLastRun) {
    world.spawn(Position{});
    const Tick last_run = world.advance_tick();
    world.advance_tick();
    const Entity fresh = world.spawn(Position{});
    Query<Entity, Added<Position>> q(world, {last_run, world.advance_tick()});
    ASSERT_TRUE(q.single().has_value());
    EXPECT_EQ(*q.single(), fresh);
}

} // namespace
} // namespace engine::test
