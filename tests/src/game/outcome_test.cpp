// The end-of-level check on its own, on a bare world: where the catch and the victory bound lie,
// and that nothing is decided without exactly one body.

#include "game/game.hpp"
#include "game_app.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace vennaroth {
namespace {

using test::FlowWorld;

struct OutcomeWorld : FlowWorld {
    explicit OutcomeWorld(std::uint64_t size = 3) { world.resource<MazeConfig>().size = size; }
    void body(glm::vec3 at) { world.spawn(PlayerBody{}, engine::Transform::from_translation(at)); }
    void wendril(glm::vec3 at) {
        world.spawn(Wendril{}, MazeElement{}, engine::Transform::from_translation(at));
    }
    std::optional<GameState> check() {
        run(check_game_end);
        return pending();
    }
};

TEST(CheckGameEnd, VictoryBoundIsOneUnitOutsideTheMazeOnEitherAxis) {
    struct Case {
        std::uint64_t size;
        float x, z;
        bool wins;
    } const cases[] = {
        {3, 14.5f, 0.0f, false}, // on the bound is still inside
        {3, 14.51f, 0.0f, true},
        {3, -14.51f, 0.0f, true},
        {3, 0.0f, 14.51f, true},
        {3, 0.0f, -14.51f, true},
        {3, 14.4f, -14.4f, false}, // the distance from the origin
        {3, 14.6f, 14.6f, true},   // does not count, only max(|x|, |z|)
        {5, 23.5f, 0.0f, false},
        {5, 0.0f, -23.51f, true},
        {7, 32.5f, 0.0f, false},
        {7, 32.51f, 0.0f, true},
        // A size beyond a float's integers: 16777219 becomes 16777220, and the bound rounds at
        // every step to 75497488. In doubles it would be 75497486.5, and this body would win.
        {16777219, 75497488.0f, 0.0f, false},
        {16777219, 75497496.0f, 0.0f, true}, // the next float
    };
    for (const Case& c : cases) {
        OutcomeWorld w(c.size);
        w.body({c.x, 0.85f, c.z});
        const auto request = w.check();
        if (c.wins) {
            EXPECT_EQ(request, GameState::Victory)
                << "size " << c.size << " at " << c.x << ", " << c.z;
        } else {
            EXPECT_FALSE(request.has_value()) << "size " << c.size << " at " << c.x << ", " << c.z;
        }
    }
}

TEST(CheckGameEnd, BoundFollowsTheSizeThatADefeatOrAMazeUpgradeLeaves) {
    // Both a defeat (reset to 5) and one maze upgrade from the start size (3 + 2) give 23.5.
    for (const bool defeat : {true, false}) {
        FlowWorld w;
        if (defeat) {
            w.run(reset_game);
        } else {
            w.world.resource<engine::Keyboard>().press(engine::KeyCode::P);
            w.run(choose_upgrade);
            w.pending().reset();
        }
        const engine::Entity body =
            w.world.spawn(PlayerBody{}, engine::Transform::from_xyz(23.5f, 0.85f, 0.0f));
        w.run(check_game_end);
        EXPECT_FALSE(w.pending().has_value());
        w.world.get<engine::Transform>(body)->translation.x = 23.51f;
        w.run(check_game_end);
        EXPECT_EQ(w.pending(), GameState::Victory)
            << (defeat ? "after a defeat" : "after a maze upgrade");
    }
}

TEST(CheckGameEnd, CatchIsAStrictHorizontalDistanceBelow059) {
    struct Case {
        const char* what;
        glm::vec3 offset; // Wendril minus body
        bool caught;
    } const cases[] = {
        {"exactly 0.59 away", {0.59f, 0.15f, 0.0f}, false},
        {"exactly 0.59 away along -z", {0.0f, 0.15f, -0.59f}, false},
        {"0.58 away", {0.58f, 0.15f, 0.0f}, true},
        {"touching colliders, 0.5 apart (radii 0.3 and 0.2)", {0.3f, 0.15f, 0.4f}, true},
        {"straight above, far up", {0.0f, 40.0f, 0.0f}, true},
        {"straight below", {0.0f, -3.0f, 0.0f}, true},
        {"0.6 away diagonally", {0.36f, 0.15f, 0.48f}, false},
        // The sum of squares lies just below 0.59 * 0.59, yet its root rounds to 0.59 itself:
        // only a comparison of squares would call this a catch.
        {"a root that rounds to 0.59", {0.550016105f, 0.15f, 0.2135f}, false},
    };
    for (const Case& c : cases) {
        OutcomeWorld w;
        // At the origin the offsets are the distances exactly, with no rounding of a subtraction.
        const glm::vec3 body{0.0f, 0.85f, 0.0f};
        w.body(body);
        w.wendril(body + c.offset);
        const auto request = w.check();
        if (c.caught) {
            EXPECT_EQ(request, GameState::GameOver) << c.what;
        } else {
            EXPECT_FALSE(request.has_value()) << c.what;
        }
    }
}

TEST(CheckGameEnd, CatchWinsOverVictoryAndAnyWendrilWithinReachCounts) {
    OutcomeWorld w;
    w.body({20.0f, 0.85f, 0.0f}); // well beyond the bound
    w.wendril({-5.0f, 1.0f, 0.0f});
    w.wendril({20.0f, 1.0f, 0.5f});
    w.wendril({20.2f, 1.0f, 0.0f});
    EXPECT_EQ(w.check(), GameState::GameOver);
}

TEST(CheckGameEnd, NoOrTwoBodiesDecideNothing) {
    for (const int bodies : {0, 2}) {
        OutcomeWorld w;
        for (int i = 0; i < bodies; ++i) {
            w.body({30.0f, 0.85f, 0.0f}); // far outside the maze
        }
        w.wendril({30.0f, 1.0f, 0.0f}); // and on the bodies' position
        EXPECT_FALSE(w.check().has_value()) << bodies << " bodies";
    }
}

TEST(CheckGameEnd, WithoutWendrilsOnlyTheVictoryTestIsMade) {
    OutcomeWorld w;
    w.body({0.0f, 0.85f, -15.0f});
    EXPECT_EQ(w.check(), GameState::Victory);
}

} // namespace
} // namespace vennaroth
