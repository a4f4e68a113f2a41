// A whole game, headless, frame by frame through the real schedule: the player walks out of the
// first maze through its exit with player_movement, wins, upgrades, is caught in the next level,
// starts a new game and walks out of its 5 x 5 maze.

#include "game_app.hpp"

#include <cmath>
#include <deque>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace vennaroth {
namespace {

using engine::KeyCode;
using test::blocked;
using test::count;
using test::floor_tiles;
using test::GameApp;
using test::overlays;
using test::StdoutCapture;

void remove_wendrils(engine::World& world) {
    for (const engine::Entity w : test::entities_with<Wendril>(world)) {
        world.despawn(w);
    }
    ASSERT_EQ(count<Wendril>(world), 0u);
}

/// The way out of the level as the world holds it: a breadth-first search over the rooms from
/// the centre room, stepping through every doorway that no blocker fills, to the one open doorway
/// of the outer wall. Returns the points to walk through: the room centres, the exit doorway and
/// a point 2 units outside it.
std::vector<glm::vec3> way_out(engine::World& world) {
    const MazeConfig& config = world.resource<MazeConfig>();
    const int n = static_cast<int>(config.size);
    const float room = config.room_size;
    const float offset = (static_cast<float>(n) - 1.0f) * room * 0.5f;
    auto center = [&](int r, int c) {
        return glm::vec3(static_cast<float>(c) * room - offset, 0.85f,
                         static_cast<float>(r) * room - offset);
    };
    auto doorway = [&](glm::vec3 a, glm::vec3 b) {
        return glm::vec3((a.x + b.x) * 0.5f, 1.1f, (a.z + b.z) * 0.5f);
    };
    const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}}; // (row, column): +Z, -Z, +X, -X
    std::vector<int> from(static_cast<std::size_t>(n * n), -1);
    std::deque<int> open{(n / 2) * n + n / 2};
    from[static_cast<std::size_t>(open.front())] = open.front();
    while (!open.empty()) {
        const int at = open.front();
        open.pop_front();
        const int r = at / n, c = at % n;
        for (const auto& s : steps) {
            const int nr = r + s[0], nc = c + s[1];
            const glm::vec3 next = center(nr, nc); // outside the grid for an outer doorway
            const glm::vec3 door = doorway(center(r, c), next);
            if (blocked(world, door)) {
                continue;
            }
            if (nr < 0 || nr >= n || nc < 0 || nc >= n) {
                // The exit: walk back along the search to the centre room.
                std::vector<glm::vec3> path{
                    door +
                        glm::vec3(static_cast<float>(s[1]), 0.0f, static_cast<float>(s[0])) * 2.0f,
                    door};
                for (int k = at;; k = from[static_cast<std::size_t>(k)]) {
                    path.push_back(center(k / n, k % n));
                    if (k == from[static_cast<std::size_t>(k)]) {
                        break; // the centre room, where the walk starts
                    }
                }
                for (glm::vec3& p : path) {
                    p.y = 0.85f;
                }
                return {path.rbegin(), path.rend()};
            }
            const int k = nr * n + nc;
            if (from[static_cast<std::size_t>(k)] < 0) {
                from[static_cast<std::size_t>(k)] = at;
                open.push_back(k);
            }
        }
    }
    return {};
}

/// Walks the body through `points` with W held, turning it each frame to face the next point the
/// way mouse look would turn it, until the state has left Playing or after `max_frames`. Returns
/// whether the capsule crossed the outer wall's plane within the exit doorway's width.
bool walk(GameApp& game, const std::vector<glm::vec3>& points, int max_frames) {
    const MazeConfig& config = game.world().resource<MazeConfig>();
    const float edge = static_cast<float>(config.size) * config.room_size * 0.5f;
    const glm::vec3 door = points[points.size() - 2];
    bool through_doorway = false;
    std::size_t next = 0;
    game.press(KeyCode::W);
    for (int frame = 0; frame < max_frames && game.state() == GameState::Playing; ++frame) {
        engine::Transform& body = game.body_transform();
        glm::vec3 to = points[next] - body.translation;
        to.y = 0.0f;
        if (glm::length(to) < 0.1f && next + 1 < points.size()) {
            ++next;
            to = points[next] - body.translation;
            to.y = 0.0f;
        }
        // Facing (dx, dz): a turn about +Y by atan2(-dx, -dz) takes -Z there.
        body.rotation = glm::angleAxis(std::atan2(-to.x, -to.z), glm::vec3(0.0f, 1.0f, 0.0f));
        const glm::vec3 before = body.translation;
        game.step();
        const glm::vec3 after = game.body_transform().translation;
        // Crossing the outer wall's plane, 4.5 from the exit room's centre: the capsule (radius
        // 0.3) must lie within the doorway's 1.0 width.
        const float across_before = std::max(std::abs(before.x), std::abs(before.z));
        const float across_after = std::max(std::abs(after.x), std::abs(after.z));
        if (across_before <= edge && across_after > edge) {
            const glm::vec3 side = glm::abs(after - door);
            const float along = std::abs(door.x) > std::abs(door.z) ? side.z : side.x;
            through_doorway = along + 0.3f <= 0.5f;
        }
    }
    game.release(KeyCode::W);
    return through_doorway;
}

TEST(WholeGame, WinUpgradeDefeatRestart) {
    // A few seeds, so that the walk meets exits on different sides and routes that turn.
    for (const std::uint64_t seed : {2024u, 1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        GameApp game(seed);
        game.step();
        ASSERT_EQ(game.state(), GameState::Playing);
        ASSERT_EQ(floor_tiles(game.world()), 9u);
        // The first level's Wendrils are taken away so that the walk is about the maze alone.
        remove_wendrils(game.world());

        const std::vector<glm::vec3> way = way_out(game.world());
        ASSERT_GE(way.size(), 3u) << "the level has a way out";

        StdoutCapture out;
        EXPECT_TRUE(walk(game, way, 60 * 60)) << "the capsule went out through the exit doorway";
        ASSERT_EQ(game.state(), GameState::Victory);
        ASSERT_EQ(overlays(game.world()).size(), 1u);
        EXPECT_EQ(overlays(game.world())[0],
                  (std::vector<std::string>{"VICTORY!", "Level score: 4500", "Total score: 4500"}));

        game.tap(KeyCode::Enter);
        game.step();
        ASSERT_EQ(game.state(), GameState::VictoryChoice);
        EXPECT_EQ(overlays(game.world())[0][0], "CHOOSE AN UPGRADE");
        game.tap(KeyCode::P);
        game.step();
        ASSERT_EQ(game.state(), GameState::Playing);
        EXPECT_EQ(out.take(), "Level score: 4500\n"
                              "Total score: 4500\n"
                              "ENTER PRESSED - VictoryChoice\n"
                              "Maze size increased to 5\n");
        EXPECT_EQ(floor_tiles(game.world()), 25u);
        EXPECT_EQ(game.body_transform().translation, glm::vec3(0.0f, 0.85f, 0.0f));
        EXPECT_TRUE(overlays(game.world()).empty());

        // A Wendril placed right next to the player, behind its back so that it is not held still.
        game.place_wendril(glm::vec3(0.0f, 0.0f, 0.55f));
        game.step();
        game.step();
        ASSERT_EQ(game.state(), GameState::GameOver);
        EXPECT_EQ(
            overlays(game.world())[0],
            (std::vector<std::string>{"GAME OVER", "Total score: 4500", "Press R to restart"}));
        EXPECT_EQ(game.world().resource<MazeConfig>().size, 5u);
        EXPECT_EQ(game.world().resource<GameScore>().total_score, 0u);

        game.tap(KeyCode::R);
        game.step();
        ASSERT_EQ(game.state(), GameState::Playing);
        EXPECT_TRUE(overlays(game.world()).empty());
        EXPECT_EQ(floor_tiles(game.world()), 25u);
        EXPECT_EQ(game.body_transform().translation, glm::vec3(0.0f, 0.85f, 0.0f));
        EXPECT_EQ(count<PlayerBody>(game.world()), 1u);

        // The new game is played like the first: out through its exit, scored from 0 again.
        remove_wendrils(game.world());
        const std::vector<glm::vec3> new_way = way_out(game.world());
        ASSERT_GE(new_way.size(), 4u) << "the 5 x 5 level has a way out";
        StdoutCapture new_out;
        EXPECT_TRUE(walk(game, new_way, 60 * 60));
        ASSERT_EQ(game.state(), GameState::Victory);
        EXPECT_EQ(new_out.take(), "Level score: 12500\nTotal score: 12500\n");
        EXPECT_EQ(
            overlays(game.world())[0],
            (std::vector<std::string>{"VICTORY!", "Level score: 12500", "Total score: 12500"}));
    }
}

} // namespace
} // namespace vennaroth
