// One whole level build and teardown, as the game does them between levels, headless: the frame
// whose system runs spawn_grid (layout, every room with its Wendril, the outer walls, the ground),
// the command queue applied, transform propagation and the physics sync that adds every collider,
// and the asset stores; then the frame whose system despawns every MazeElement entity, with the
// physics sync that removes the colliders and the end-of-frame freeing of the level's meshes and
// materials. Wendril density 1.0, the busiest level.
//
// After the timings it rebuilds a size-21 level 100 times (despawn and spawn_grid in one system,
// as the rebuild between levels does) and prints the live entities, meshes, materials and
// colliders after the first and after the last rebuild, which must be equal. Each rebuild draws
// the same layout, so the entity count (which follows the number of blockers) compares exactly.

#include "engine/app/app.hpp"
#include "engine/core/random.hpp"
#include "engine/headless_plugins.hpp"
#include "engine/physics/plugin.hpp"
#include "maze/maze.hpp"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

using namespace vennaroth;

enum class Step : std::uint8_t { Idle, Build, Teardown, Rebuild };

// What the level system does in the next frame.
struct NextStep {
    Step step = Step::Idle;
    std::uint64_t size = 3;
    std::uint64_t seed = 0; // 0: the thread's own generator; else a fixed layout
};

void level_system(engine::Commands commands,
                  engine::Query<engine::Entity, engine::With<MazeElement>> level,
                  engine::ResMut<engine::Assets<engine::Mesh>> meshes,
                  engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
                  engine::ResMut<NextStep> next) {
    const Step step = std::exchange(next->step, Step::Idle);
    if (step == Step::Teardown || step == Step::Rebuild) {
        for (engine::Entity e : level) {
            commands.despawn(e);
        }
    }
    if (step == Step::Build || step == Step::Rebuild) {
        const MazeConfig config{.size = next->size, .room_size = 9.0f};
        if (next->seed != 0) {
            engine::SeededRandom seeded(next->seed);
            engine::ScopedRandom guard(seeded);
            spawn_grid(commands, *meshes, *materials, 1.0f, config);
        } else {
            spawn_grid(commands, *meshes, *materials, 1.0f, config);
        }
    }
}

std::unique_ptr<engine::App> make_app(std::uint64_t size, std::uint64_t seed) {
    auto app = std::make_unique<engine::App>();
    app->add_plugins(engine::HeadlessPlugins{}, engine::PhysicsPlugins{});
    app->insert_resource(NextStep{Step::Idle, size, seed});
    app->add_systems(engine::Stage::Update, level_system);
    app->update(); // start-up and a first empty frame, out of the figures
    return app;
}

double run_frame(engine::App& app, Step step) {
    app.world().resource<NextStep>().step = step;
    const auto start = std::chrono::steady_clock::now();
    app.update();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LevelBuild(benchmark::State& state) {
    const auto size = static_cast<std::uint64_t>(state.range(0));
    auto app = make_app(size, 0);
    double teardown = 0.0;
    std::size_t entities = 0;
    for (auto _ : state) {
        state.SetIterationTime(run_frame(*app, Step::Build));
        entities = app->world().entity_count();
        teardown += run_frame(*app, Step::Teardown);
    }
    state.counters["teardown_ms"] = teardown * 1e3 / static_cast<double>(state.iterations());
    state.counters["entities"] = static_cast<double>(entities);
}
BENCHMARK(BM_LevelBuild)
    ->Arg(3)
    ->Arg(21)
    ->Arg(51)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

struct LiveCounts {
    std::size_t entities, meshes, materials, colliders;
    friend bool operator==(const LiveCounts&, const LiveCounts&) = default;
};

LiveCounts live_counts(engine::App& app) {
    engine::World& w = app.world();
    return {w.entity_count(), w.resource<engine::Assets<engine::Mesh>>().size(),
            w.resource<engine::Assets<engine::StandardMaterial>>().size(),
            w.resource<engine::PhysicsWorld>().size()};
}

void print_counts(const char* label, const LiveCounts& c) {
    std::printf("%-22s entities %zu, meshes %zu, materials %zu, colliders %zu\n", label, c.entities,
                c.meshes, c.materials, c.colliders);
}

bool report_rebuild_counts() {
    auto app = make_app(21, 20240601);
    run_frame(*app, Step::Rebuild);
    const LiveCounts first = live_counts(*app);
    double total = 0.0;
    for (int i = 1; i < 100; ++i) {
        total += run_frame(*app, Step::Rebuild);
    }
    const LiveCounts last = live_counts(*app);
    std::printf("\nSize 21, density 1.0, the same layout rebuilt 100 times:\n");
    print_counts("after 1 rebuild:", first);
    print_counts("after 100 rebuilds:", last);
    std::printf("mean rebuild frame (despawn + build): %.2f ms\n", total * 1e3 / 99.0);
    std::printf("counts equal: %s\n", first == last ? "yes" : "NO");
    return first == last;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    std::printf(
        "One level build frame (spawn_grid, commands, propagation, physics sync, assets) at\n"
        "Wendril density 1.0; teardown_ms is the frame that despawns the level. Targets:\n"
        "size 21 under 20 ms, size 51 under 120 ms.\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return report_rebuild_counts() ? 0 : 1;
}
