// The engine core's fixed costs: spawning and despawning through commands, a filtered query
// pass, and one frame of an app whose schedule is empty.

#include "engine/app/app.hpp"
#include "engine/app/core_plugin.hpp"
#include "engine/transform/transform.hpp"

#include <benchmark/benchmark.h>
#include <vector>

using namespace engine;

namespace {

struct Velocity {
    glm::vec3 value{1.0f};
};
struct Tag {};
struct Excluded {};

// The 30k in the benchmark names is written by hand, so a change here must be carried over to
// those names.
constexpr int entity_count = 30000;

void BM_SpawnAndApply30k(benchmark::State& state) {
    for (auto _ : state) {
        // A fresh world and queue per iteration keep entities from piling up between runs;
        // building and destroying them is part of the measured time.
        World world;
        CommandQueue queue;
        Commands commands(world, queue);
        for (int i = 0; i < entity_count; ++i) {
            commands.spawn(Transform{{float(i), 0, 0}}, Velocity{}, Tag{});
        }
        queue.apply(world);
        benchmark::DoNotOptimize(world.entity_count());
    }
    // The label is only printed beside the result; a slower run does not fail.
    state.SetLabel("target: under 10 ms");
}
BENCHMARK(BM_SpawnAndApply30k)->Unit(benchmark::kMillisecond);

void BM_DespawnAndApply30k(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        World world;
        CommandQueue queue;
        Commands commands(world, queue);
        std::vector<Entity> entities;
        entities.reserve(entity_count);
        for (int i = 0; i < entity_count; ++i) {
            // The handles are kept because the timed part despawns entities one by one.
            entities.push_back(commands.spawn(Transform{}, Velocity{}, Tag{}));
        }
        // Applying the spawns while the clock is paused leaves only despawns for the timed apply.
        queue.apply(world);
        state.ResumeTiming();
        for (Entity e : entities) {
            commands.despawn(e);
        }
        queue.apply(world);
        benchmark::DoNotOptimize(world.entity_count());
    }
}
BENCHMARK(BM_DespawnAndApply30k)->Unit(benchmark::kMillisecond);

void BM_Query30kTwoComponentsAndFilter(benchmark::State& state) {
    World world;
    for (int i = 0; i < entity_count; ++i) {
        const Entity e = world.spawn(Transform{}, Velocity{}, Tag{});
        // Indices 0, 10, ... 29990 match, so 3,000 entities are filtered out and 27,000 are
        // visited per pass.
        if (i % 10 == 0) {
            world.insert(e, Excluded{});
        }
    }
    for (auto _ : state) {
        // Built inside the loop, so each pass also pays for constructing the query and advancing
        // the tick.
        Query<Transform, const Velocity, Without<Excluded>> q(world, {0, world.advance_tick()});
        for (auto [t, v] : q) {
            t->translation += v.value * 0.016f;
        }
        // Makes the compiler treat the translations as observed, so it cannot drop the writes.
        benchmark::ClobberMemory();
    }
    state.SetLabel("target: under 0.3 ms");
}
BENCHMARK(BM_Query30kTwoComponentsAndFilter)->Unit(benchmark::kMicrosecond);

void BM_EmptyFrame(benchmark::State& state) {
    App app;
    app.add_plugins(CorePlugin{});
    // Work done only in the first update stays out of the figures.
    app.update();
    for (auto _ : state) {
        app.update();
    }
    state.SetLabel("target: under 20 us");
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
