#pragma once
// The game as main() assembles it, headless: the engine's headless plugins, the physics layer and
// the game's own schedule (add_game from src/main.cpp). A test steps it frame by frame, presses
// keys between frames and reads the world, the state and standard output.

#include "engine/app/app.hpp"
#include "engine/core/random.hpp"
#include "engine/core/time.hpp"
#include "engine/headless_plugins.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/components.hpp"
#include "engine/ui/node.hpp"
#include "game/game.hpp"
#include "main.hpp"
#include "maze/maze.hpp"
#include "player/look.hpp"
#include "test_frame.hpp"
#include "wendrils/wendrils.hpp"

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vennaroth::test {

/// Standard output replaced by a pipe for the scope. The game writes its lines straight to the
/// descriptor, and the read end does not block, so `take` returns what has reached the descriptor
/// since the last take and nothing that still sits in a buffer.
class StdoutCapture {
  public:
    StdoutCapture() {
        int fds[2];
        if (::pipe(fds) != 0) {
            ADD_FAILURE() << "no pipe";
            return;
        }
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[1]);
        read_ = fds[0];
        ::fcntl(read_, F_SETFL, O_NONBLOCK);
    }
    ~StdoutCapture() {
        std::fflush(stdout);
        if (saved_ >= 0) {
            ::dup2(saved_, STDOUT_FILENO);
            ::close(saved_);
        }
        if (read_ >= 0) {
            ::close(read_);
        }
    }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    std::string take() {
        std::string text;
        char buffer[4096];
        ssize_t n = 0;
        while (read_ >= 0 && (n = ::read(read_, buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

  private:
    int saved_ = -1;
    int read_ = -1;
};

/// Counts the entities that carry all of `Cs`.
template <typename... Cs>
std::size_t count(engine::World& world) {
    return engine::Query<engine::Entity, engine::With<Cs>...>(world, {}).count();
}

/// The entities that carry all of `Cs`, collected, so that the caller may despawn them: a despawn
/// while a query walks its storage would skip the entity moved into the freed place.
template <typename... Cs>
std::vector<engine::Entity> entities_with(engine::World& world) {
    std::vector<engine::Entity> all;
    for (const engine::Entity e : engine::Query<engine::Entity, engine::With<Cs>...>(world, {})) {
        all.push_back(e);
    }
    return all;
}

/// A bare world with the settings, the score, the keyboard and the state request at their start
/// values, for running one flow system on its own.
struct FlowWorld {
    engine::World world;

    FlowWorld() {
        world.insert_resource(MazeConfig{});
        world.insert_resource(WendrilDensity{});
        world.insert_resource(WendrilSpeed{});
        world.insert_resource(GameScore{});
        world.insert_resource(engine::NextState<GameState>{});
        world.insert_resource(engine::Keyboard{});
    }
    template <typename F>
    void run(F system) {
        engine::make_system(std::move(system)).run(world);
    }
    std::optional<GameState>& pending() {
        return world.resource<engine::NextState<GameState>>().pending;
    }
};

/// A level's floor tiles (the only 9 x 0.1 x 9 boxes): one per room, so size * size of them.
inline std::size_t floor_tiles(engine::World& world) {
    std::size_t n = 0;
    for (const engine::Collider& c :
         engine::Query<const engine::Collider, engine::With<MazeElement>>(world, {})) {
        if (c.shape == engine::Collider::Shape::Box &&
            c.half_extents == glm::vec3(4.5f, 0.05f, 4.5f)) {
            ++n;
        }
    }
    return n;
}

/// True when a solid box of the level fills the point: a closed doorway's blocker does, an open
/// doorway holds only its pane, which has no collider.
inline bool blocked(engine::World& world, glm::vec3 point) {
    for (const auto& [collider, transform] :
         engine::Query<const engine::Collider, const engine::Transform, engine::With<MazeElement>,
                       engine::Without<Wendril>>(world, {})) {
        const glm::vec3 d = glm::abs(point - transform.translation);
        if (collider.shape == engine::Collider::Shape::Box && d.x <= collider.half_extents.x &&
            d.y <= collider.half_extents.y && d.z <= collider.half_extents.z) {
            return true;
        }
    }
    return false;
}

/// The texts of an overlay root's lines, in the order of its children.
inline std::vector<std::string> overlay_lines(engine::World& world, engine::Entity root) {
    std::vector<std::string> lines;
    if (const auto* children = world.get<engine::Children>(root)) {
        for (const engine::Entity child : children->entities) {
            const auto* text = world.get<engine::Text>(child);
            lines.push_back(text != nullptr ? text->value : std::string("<no text>"));
        }
    }
    return lines;
}

/// The lines of every overlay root present, one list per root.
inline std::vector<std::vector<std::string>> overlays(engine::World& world) {
    std::vector<std::vector<std::string>> all;
    for (const engine::Entity root :
         engine::Query<engine::Entity, engine::With<GameUi>>(world, {})) {
        all.push_back(overlay_lines(world, root));
    }
    return all;
}

class GameApp {
    // Every level build of a test draws from this seeded generator, so a failure reproduces.
    engine::SeededRandom random_;
    engine::ScopedRandom guard_;

  public:
    engine::App app;

    explicit GameApp(std::uint64_t seed = 7) : random_(seed), guard_(random_) {
        app.add_plugins(engine::HeadlessPlugins{}, engine::PhysicsPlugins{});
        add_game(app);
    }

    engine::World& world() { return app.world(); }

    /// One frame of `seconds`.
    void step(float seconds = frame) {
        world().resource<engine::Time>().delta_seconds = seconds;
        app.update();
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            step();
        }
    }
    /// Presses `key` (down from this frame on, until released).
    void press(engine::KeyCode key) { world().resource<engine::Keyboard>().press(key); }
    void release(engine::KeyCode key) { world().resource<engine::Keyboard>().release(key); }
    /// A key pressed for one frame and released after it.
    void tap(engine::KeyCode key) {
        press(key);
        step();
        release(key);
    }

    [[nodiscard]] GameState state() { return world().resource<engine::State<GameState>>().current; }
    [[nodiscard]] bool exit_succeeded() const {
        return app.exit_requested().has_value() && app.exit_requested()->is_success();
    }

    engine::Entity body() {
        auto q = engine::Query<engine::Entity, engine::With<PlayerBody>>(world(), {});
        const auto e = q.single();
        EXPECT_TRUE(e.has_value()) << "expected exactly one player body";
        return e.value_or(engine::null_entity);
    }
    engine::Entity camera() {
        auto q = engine::Query<engine::Entity, engine::With<PlayerCamera>>(world(), {});
        const auto e = q.single();
        EXPECT_TRUE(e.has_value()) << "expected exactly one player camera";
        return e.value_or(engine::null_entity);
    }
    engine::Transform& body_transform() { return *world().get<engine::Transform>(body()); }

    /// Puts the body beyond the victory bound and runs until Victory is entered.
    void win() {
        const MazeConfig& config = world().resource<MazeConfig>();
        const float bound = static_cast<float>(config.size) * config.room_size * 0.5f + 1.0f;
        body_transform().translation = glm::vec3(bound + 1.0f, 0.85f, 0.0f);
        step(); // check_game_end requests Victory
        step(); // the request is carried out
        EXPECT_EQ(state(), GameState::Victory);
    }
    /// From Victory: Enter, then `upgrade` (P, O or I), into the next level.
    void upgrade(engine::KeyCode key) {
        tap(engine::KeyCode::Enter);
        step();
        EXPECT_EQ(state(), GameState::VictoryChoice);
        tap(key);
        step();
        EXPECT_EQ(state(), GameState::Playing);
    }
    /// A whole Wendril, as a level build spawns one, standing at `at` (y is the floor's height).
    void place_wendril(glm::vec3 at) {
        engine::make_system(
            [at](engine::Commands commands, engine::ResMut<engine::Assets<engine::Mesh>> meshes,
                 engine::ResMut<engine::Assets<engine::StandardMaterial>> materials) {
                spawn_wendril(commands, *meshes, *materials, at);
            })
            .run(world());
    }
    /// Spawns a Wendril touching the body and runs until GameOver is entered.
    void lose() {
        const glm::vec3 at = body_transform().translation;
        place_wendril(glm::vec3(at.x + 0.5f, 0.0f, at.z));
        step(); // check_game_end requests GameOver
        step(); // the request is carried out
        EXPECT_EQ(state(), GameState::GameOver);
    }
    /// From GameOver: R, into a new game.
    void restart() {
        tap(engine::KeyCode::R);
        step();
        EXPECT_EQ(state(), GameState::Playing);
    }
    /// Leads a fresh game into `target` by the shortest way.
    void reach(GameState target) {
        step(); // start-up and the first frame
        switch (target) {
        case GameState::Playing:
            break;
        case GameState::Victory:
            win();
            break;
        case GameState::VictoryChoice:
            win();
            tap(engine::KeyCode::Enter);
            step();
            break;
        case GameState::GameOver:
            lose();
            break;
        }
        ASSERT_EQ(state(), target);
    }
};

} // namespace vennaroth::test
