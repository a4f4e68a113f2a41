// Soak: 1,000 levels played headless through the game's own schedule (src/main.cpp's add_game),
// printing what the world holds at levels 1, 10, 100 and 1,000: live entities, meshes,
// materials, colliders and the resident memory. Nothing of a finished level may stay behind, so
// from level 10 on the figures must not grow.
//
// Each level: a few frames of walking, then a win (the body put beyond the victory bound, Enter,
// an upgrade, the rebuild) or, at levels 1, 11, 21 and so on, a defeat (a Wendril put on the
// body, R, the rebuild at 5 x 5). The upgrades keep the maze bounded: P while the size is below 9,
// otherwise I and O in turn, so every game grows to 9 x 9 within a few levels and stays there
// until the next defeat.
//
// Every game after the first is the same ten levels: each level is built from a seed given by
// its place in its game, and the upgrades repeat. Containers keep the capacity of the largest
// level they have held, so with mazes drawn afresh the figures would creep up with every new
// record number of Wendrils; with the games repeated, what one whole game reserved is all any
// later game needs, and growth after level 100 is a leak. Level 10 is the second game's ninth
// level: it has not yet met the tenth, so it may sit a little below the later figures.

#include "engine/core/random.hpp"
#include "engine/core/time.hpp"
#include "engine/headless_plugins.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/plugin.hpp"
#include "game/game.hpp"
#include "main.hpp"
#include "player/look.hpp"
#include "resident_memory.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <string>
#include <unistd.h>

namespace {

using engine::KeyCode;

constexpr std::uint64_t level_seed = 0x5eed; // plus the level's place in its game
constexpr int levels_per_game = 10;
constexpr std::uint64_t size_cap = 9;

/// Bytes the allocator has handed out and not taken back: a leak shows here even where the
/// resident figure hides it in pages already touched.
long heap_in_use_kib() {
    return static_cast<long>(mallinfo2().uordblks / 1024);
}

struct Soak {
    engine::App app;

    Soak() {
        app.add_plugins(engine::HeadlessPlugins{}, engine::PhysicsPlugins{});
        vennaroth::add_game(app);
    }
    engine::World& world() { return app.world(); }
    void step() {
        world().resource<engine::Time>().delta_seconds = 1.0f / 60.0f;
        app.update();
    }
    void tap(KeyCode key) {
        world().resource<engine::Keyboard>().press(key);
        step();
        world().resource<engine::Keyboard>().release(key);
        step(); // the request is carried out
    }
    vennaroth::GameState state() {
        return world().resource<engine::State<vennaroth::GameState>>().current;
    }
    engine::Transform& body() {
        return *world().get<engine::Transform>(
            *engine::Query<engine::Entity, engine::With<vennaroth::PlayerBody>>(world(), {})
                 .single());
    }

    void walk() {
        world().resource<engine::Keyboard>().press(KeyCode::W);
        for (int i = 0; i < 3; ++i) {
            step();
        }
        world().resource<engine::Keyboard>().release(KeyCode::W);
    }
    void win() {
        const auto& config = world().resource<vennaroth::MazeConfig>();
        const float bound = static_cast<float>(config.size) * config.room_size * 0.5f + 1.0f;
        body().translation = glm::vec3(bound + 1.0f, 0.85f, 0.0f);
        step();
        step();
        tap(KeyCode::Enter);
    }
    KeyCode next_upgrade(bool& speed_next) {
        if (world().resource<vennaroth::MazeConfig>().size < size_cap) {
            return KeyCode::P;
        }
        speed_next = !speed_next;
        return speed_next ? KeyCode::I : KeyCode::O;
    }
    void lose() {
        const glm::vec3 at = body().translation;
        engine::make_system(
            [at](engine::Commands commands, engine::ResMut<engine::Assets<engine::Mesh>> meshes,
                 engine::ResMut<engine::Assets<engine::StandardMaterial>> materials) {
                vennaroth::spawn_wendril(commands, *meshes, *materials,
                                         glm::vec3(at.x, 0.0f, at.z));
            })
            .run(world());
        step();
        step();
    }

    void print(std::FILE* out, int level) {
        engine::World& w = world();
        std::fprintf(out, "%6d %5llu %9zu %8zu %10zu %10zu %9ld %9ld\n", level,
                     static_cast<unsigned long long>(w.resource<vennaroth::MazeConfig>().size),
                     w.entity_count(), w.resource<engine::Assets<engine::Mesh>>().size(),
                     w.resource<engine::Assets<engine::StandardMaterial>>().size(),
                     w.resource<engine::PhysicsWorld>().size(), bench::resident_kib(),
                     heap_in_use_kib());
        std::fflush(out);
    }
};

/// Levels 1, 10, 100, 1,000 and so on.
bool measured(int level) {
    while (level % 10 == 0) {
        level /= 10;
    }
    return level == 1;
}

} // namespace

int main(int argc, char** argv) {
    // The number of levels: 1,000 unless given (a longer run shows where memory levels off).
    const int levels = argc > 1 ? std::atoi(argv[1]) : 1000;
    // The game's progress lines (a few per level) would drown the figures: standard output goes
    // to /dev/null, the figures to where standard output went.
    std::FILE* out = ::fdopen(::dup(STDOUT_FILENO), "w");
    const int null = ::open("/dev/null", O_WRONLY);
    if (out == nullptr || null < 0 || ::dup2(null, STDOUT_FILENO) < 0) {
        return 1;
    }

    Soak soak;
    bool speed_next = false;
    const auto start = std::chrono::steady_clock::now();

    std::fprintf(out,
                 " level  size  entities   meshes  materials  colliders   rss_kib  heap_kib\n");
    {
        engine::SeededRandom level_random(level_seed);
        engine::ScopedRandom guard(level_random);
        soak.step(); // start-up builds level 1
    }
    for (int level = 1; level <= levels; ++level) {
        soak.step(); // the level's colliders are in the collision world, the old assets freed
        if (measured(level)) {
            soak.print(out, level);
        }
        soak.walk();
        KeyCode leave;
        if (level % levels_per_game == 1) {
            soak.lose();
            speed_next = false;
            leave = KeyCode::R;
        } else {
            soak.win();
            leave = soak.next_upgrade(speed_next);
        }
        // The key's second frame carries the request out and builds the next level, level + 1.
        {
            engine::SeededRandom level_random(level_seed +
                                              static_cast<std::uint64_t>(level % levels_per_game));
            engine::ScopedRandom guard(level_random);
            soak.tap(leave);
        }
        if (soak.state() != vennaroth::GameState::Playing) {
            std::fprintf(out, "level %d ended in state %s\n", level,
                         std::string(vennaroth::to_string(soak.state())).c_str());
            return 1;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(out, "%d levels in %.2f s (%.2f ms per level, frames included)\n", levels, seconds,
                 seconds * 1000.0 / levels);
    return 0;
}
