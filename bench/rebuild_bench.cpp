// The rebuild frame between two levels, through the game's own schedule (src/main.cpp's
// add_game), headless: the frame that leaves VictoryChoice, so regenerate_maze despawns every
// MazeElement entity and spawn_grid queues the new level, and the update behind it: the command
// queue applied, transform propagation, the physics sync that removes the old colliders and adds
// the new ones, and the end-of-frame freeing of the old level's meshes and materials. Wendril
// density 1.0, the busiest level. Each timed frame builds the same layout, so the figures compare.
//
// Cases: a 21 x 21 level rebuilt as 21 x 21, a 51 x 51 level rebuilt as 51 x 51, and the maze
// upgrade from 49 x 49 to 51 x 51 (the old level is smaller, so storage grows during the frame).

#include "engine/core/random.hpp"
#include "engine/core/time.hpp"
#include "engine/headless_plugins.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/plugin.hpp"
#include "game/game.hpp"
#include "main.hpp"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdio>

namespace {

using vennaroth::GameState;

constexpr std::uint64_t layout_seed = 20240601;

struct Game {
    engine::App app;

    explicit Game(std::uint64_t size) {
        app.add_plugins(engine::HeadlessPlugins{}, engine::PhysicsPlugins{});
        vennaroth::add_game(app);
        world().resource<vennaroth::WendrilDensity>().value = 1.0f;
        world().resource<vennaroth::MazeConfig>().size = size;
        engine::SeededRandom seeded(layout_seed);
        engine::ScopedRandom guard(seeded);
        step(); // start-up builds the first level
        step(); // its colliders are in the collision world
    }
    engine::World& world() { return app.world(); }
    void step() {
        world().resource<engine::Time>().delta_seconds = 1.0f / 60.0f;
        app.update();
    }
    /// Leaves Playing for the upgrade choice, whose exit rebuilds the level.
    void enter_choice() {
        world().resource<engine::NextState<GameState>>().set(GameState::VictoryChoice);
        step();
    }
    /// The rebuild frame itself, to a level of `size`; returns its duration in seconds.
    double rebuild(std::uint64_t size) {
        world().resource<vennaroth::MazeConfig>().size = size;
        world().resource<engine::NextState<GameState>>().set(GameState::Playing);
        engine::SeededRandom seeded(layout_seed + size);
        engine::ScopedRandom guard(seeded);
        const auto start = std::chrono::steady_clock::now();
        step();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

void BM_RebuildFrame(benchmark::State& state) {
    const auto from = static_cast<std::uint64_t>(state.range(0));
    const auto to = static_cast<std::uint64_t>(state.range(1));
    Game game(from);
    for (auto _ : state) {
        if (from != to) {
            game.enter_choice();
            game.rebuild(from); // back to the old size, out of the figures
        }
        game.enter_choice();
        state.SetIterationTime(game.rebuild(to));
    }
    state.counters["entities"] = static_cast<double>(game.world().entity_count());
    state.counters["colliders"] =
        static_cast<double>(game.world().resource<engine::PhysicsWorld>().size());
}
BENCHMARK(BM_RebuildFrame)
    ->ArgNames({"from", "to"})
    ->Args({21, 21})
    ->Args({51, 51})
    ->Args({49, 51})
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    std::printf("The rebuild frame (regenerate_maze, commands, propagation, physics sync, asset\n"
                "freeing) at Wendril density 1.0. Targets: 21 -> 21 under 4 ms, 51 -> 51 and\n"
                "49 -> 51 under 30 ms.\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
