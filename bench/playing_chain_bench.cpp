// One frame of play at its busiest: the Playing chain (mouse_look, player_movement,
// wendril_movement) and the engine's PostUpdate behind it (transform propagation, the physics
// sync of every collider written this frame), headless. The level is a full maze at Wendril
// density 1.0, the player walks forward and turns steadily, so the view cone sweeps the maze and
// about two thirds of the Wendrils are outside it and walk each frame.
//
// Two phases per level size: the first frames after the build (the Wendrils walk freely across
// their rooms) and frames after ten seconds of play (most of them press against walls and each
// other, so every query slides along several contacts). BM_PlayingFrame runs with the scheduler's
// default workers (one per hardware thread), BM_PlayingFrameOneThread all on the main thread.

#include "engine/app/app.hpp"
#include "engine/core/random.hpp"
#include "engine/headless_plugins.hpp"
#include "engine/physics/plugin.hpp"
#include "maze/maze.hpp"
#include "player/camera.hpp"
#include "player/look.hpp"
#include "player/movement.hpp"
#include "wendrils/wendrils.hpp"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

using namespace vennaroth;

constexpr float frame = 1.0f / 60.0f;
constexpr float turn_per_frame = 3.0f; // mouse units: 0.006 rad, a full turn in about 17 s

struct Level {
    engine::App app;
    std::size_t wendrils = 0;
};

std::unique_ptr<Level> build_level(std::uint64_t size, std::optional<std::size_t> workers) {
    auto level = std::make_unique<Level>();
    engine::App& app = level->app;
    if (workers) {
        app.set_workers(*workers);
    }
    app.add_plugins(engine::HeadlessPlugins{}, engine::PhysicsPlugins{});
    app.insert_resource(MouseSensitivity{0.002f});
    app.insert_resource(PlayerSpeed{3.0f});
    app.insert_resource(WendrilSpeed{2.0f});
    app.insert_resource(MazeConfig{.size = size, .room_size = 9.0f});
    app.add_systems(engine::Stage::Startup,
                    [](engine::Commands commands,
                       engine::ResMut<engine::Assets<engine::Mesh>> meshes,
                       engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
                       engine::Res<MazeConfig> config) {
                        spawn_camera(commands, glm::vec3(0.0f, 1.6f, 0.0f));
                        spawn_grid(commands, *meshes, *materials, 1.0f, *config);
                    });
    app.add_systems(engine::Stage::Update,
                    engine::chain(mouse_look, player_movement, wendril_movement));

    // The same maze on every run, so the figures compare.
    engine::SeededRandom seeded(20240601);
    engine::ScopedRandom guard(seeded);
    app.world().resource<engine::Time>().delta_seconds = 0.0f;
    app.update(); // start-up: the level is built and in the collision world
    app.world().resource<engine::Time>().delta_seconds = frame;
    app.world().resource<engine::Keyboard>().press(engine::KeyCode::W);
    level->wendrils = app.world().storage<Wendril>().size();
    return level;
}

void play_frame(engine::App& app) {
    app.world().resource<engine::Events<engine::MouseMotion>>().send({{turn_per_frame, 0.0f}});
    app.update();
}

/// The share of Wendrils outside the view cone right now (those that walk next frame).
double share_outside_cone(engine::World& world) {
    engine::Entity camera = world.storage<PlayerCamera>().entities().at(0);
    const engine::GlobalTransform& eye = *world.get<engine::GlobalTransform>(camera);
    const glm::vec3 f = eye.rotation() * glm::vec3(0.0f, 0.0f, -1.0f);
    const glm::vec3 c = eye.translation();
    std::size_t outside = 0;
    const auto& wendrils = world.storage<Wendril>().entities();
    for (engine::Entity e : wendrils) {
        const glm::vec3 w = world.get<engine::Transform>(e)->translation;
        const glm::vec2 v(w.x - c.x, w.z - c.z);
        const float len = glm::length(v);
        if (len == 0.0f || (v.x * f.x + v.y * f.z) / len <= 0.55f) {
            ++outside;
        }
    }
    return wendrils.empty() ? 0.0 : static_cast<double>(outside) / wendrils.size();
}

void run_playing_frames(benchmark::State& state, std::optional<std::size_t> workers) {
    const auto size = static_cast<std::uint64_t>(state.range(0));
    const auto warm_up_frames = static_cast<int>(state.range(1));
    std::unique_ptr<Level> level = build_level(size, workers);
    for (int i = 0; i < warm_up_frames; ++i) {
        play_frame(level->app);
    }
    double outside = 0.0;
    std::int64_t samples = 0;
    for (auto _ : state) {
        play_frame(level->app);
        if (state.iterations() % 30 == 0) {
            state.PauseTiming();
            outside += share_outside_cone(level->app.world());
            ++samples;
            state.ResumeTiming();
        }
    }
    state.counters["wendrils"] = static_cast<double>(level->wendrils);
    state.counters["walking_share"] = samples > 0 ? outside / samples : 0.0;
    state.SetLabel(std::to_string(size) + " x " + std::to_string(size) +
                   (warm_up_frames == 0 ? ", fresh level" : ", after 10 s of play"));
}
/// With the scheduler's default workers, one per hardware thread.
void BM_PlayingFrame(benchmark::State& state) {
    run_playing_frames(state, std::nullopt);
}
/// Everything on the main thread: the cost of the work itself.
void BM_PlayingFrameOneThread(benchmark::State& state) {
    run_playing_frames(state, 0);
}
BENCHMARK(BM_PlayingFrame)
    ->ArgNames({"size", "warm_up"})
    ->Args({21, 0})
    ->Args({21, 600})
    ->Args({51, 0})
    ->Args({51, 600})
    ->Iterations(120)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayingFrameOneThread)
    ->ArgNames({"size", "warm_up"})
    ->Args({51, 600})
    ->Iterations(120)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    std::printf(
        "One frame of the Playing chain with propagation and the physics sync, headless, at\n"
        "Wendril density 1.0; walking_share is the share of Wendrils outside the view cone.\n"
        "Target: 51 x 51 after 10 s of play under 3 ms (with the scheduler's workers).\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
