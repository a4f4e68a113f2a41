/*
 * Checks that TaskPool::for_ranges covers each index once and spreads ranges over threads, and
 * that for_each_parallel computes a result per query item and hands the results, in query order,
 * to a second callback on the calling thread. Work callbacks may run on several threads at once,
 * so the pool tests guard shared data with atomics or a mutex. The last test records into plain
 * vectors, which relies on all its work staying on the caller.
 */
#include "engine/app/app.hpp"
#include "engine/app/parallel.hpp"
#include "engine/ecs/query.hpp"

#include <atomic>
#include <cstdint>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace engine {
namespace {

TEST(TaskPool, RunsEveryIndexExactlyOnceWhateverTheWorkersAndCount) {
    // With 0 workers the calling thread has to do all the work itself.
    for (const std::size_t workers : {0u, 1u, 3u, 8u}) {
        TaskPool pool(workers);
        // Repeated jobs on one pool: a worker left behind by one job must not run in the next.
        for (const std::size_t count : {0u, 1u, 2u, 7u, 100u, 4097u}) {
            // Sized once at construction, since atomics can be neither copied nor moved; each
            // counter starts at 0.
            std::vector<std::atomic<int>> runs(count);
            pool.for_ranges(count, [&](std::size_t begin, std::size_t end) {
                // A failed ASSERT leaves only this callback, not the test. Checking the bounds
                // first keeps the loop from indexing outside runs.
                ASSERT_LE(begin, end);
                ASSERT_LE(end, count);
                for (std::size_t i = begin; i < end; ++i) {
                    runs[i].fetch_add(1);
                }
            });
            for (std::size_t i = 0; i < count; ++i) {
                ASSERT_EQ(runs[i].load(), 1) << workers << " workers, " << count << " items, " << i;
            }
        }
    }
}

TEST(TaskPool, SharesTheWorkWithItsThreads) {
    TaskPool pool(3);
    std::mutex mutex;
    std::vector<std::thread::id> seen;
    // Items slow enough that the workers wake before the caller has taken every range.
    pool.for_ranges(256, [&](std::size_t, std::size_t) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        // The callback runs on several threads, so the search and the insert must happen under one
        // lock.
        const std::lock_guard lock(mutex);
        if (std::find(seen.begin(), seen.end(), std::this_thread::get_id()) == seen.end()) {
            seen.push_back(std::this_thread::get_id());
        }
    });
    // The caller takes ranges too, so more than one id means that at least one worker had a share.
    EXPECT_GT(seen.size(), 1u);
}

struct Weight {
    std::uint32_t value = 0;
};

TEST(ForEachParallel, AppliesEveryResultOnTheCallingThreadInQueryOrder) {
    App app;
    app.set_workers(4);
    World& world = app.world();
    for (std::uint32_t i = 0; i < 1000; ++i) {
        world.spawn(Weight{i});
    }
    std::vector<std::uint32_t> applied;
    std::vector<std::uint32_t> expected;
    bool all_on_caller = true;
    app.add_systems(Stage::Update, [&](Query<Entity, const Weight> weights) {
        // The expected results come from a plain serial pass over the same query, which fixes the
        // order to compare with: 0, 3, 6 and so on up to 2997.
        for (auto [entity, weight] : weights) {
            expected.push_back(weight.value * 3);
        }
        const std::thread::id caller = std::this_thread::get_id();
        // The query yields an entity and a Weight, so the weight is element 1 of the item.
        for_each_parallel(
            weights, [](const auto& item) { return std::get<1>(item).value * 3; },
            [&](const auto&, std::uint32_t result) {
                // One call from another thread turns this false for good.
                all_on_caller = all_on_caller && std::this_thread::get_id() == caller;
                applied.push_back(result);
            });
    });
    app.update();
    EXPECT_EQ(applied, expected);
    EXPECT_TRUE(all_on_caller);
}

TEST(ForEachParallel, RunsOnTheCallingThreadOutsideAFrame) {
    World world;
    world.spawn(Weight{5});
    world.spawn(Weight{7});
    std::vector<std::thread::id> threads;
    std::vector<std::uint32_t> applied;
    for_each_parallel(
        Query<const Weight>(world, {}),
        [&](const Weight& w) {
            // Pushing without a lock is valid only because no App frame is running here and the
            // work stays on the caller.
            threads.push_back(std::this_thread::get_id());
            return w.value;
        },
        [&](const Weight&, std::uint32_t v) { applied.push_back(v); });
    EXPECT_EQ(applied, (std::vector<std::uint32_t>{5, 7}));
    // One id for each of the two weights, both the caller's.
    EXPECT_EQ(threads, std::vector<std::thread::id>(2, std::this_thread::get_id()));
}

} // namespace
} // namespace engine
