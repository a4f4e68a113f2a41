// The whole game played headless by a random player for thousands of frames: every game key
// pressed, held and released at random among other keys, mouse motion from a hair to absurd
// sweeps, frames from a millisecond to seconds, the keyboard dropped as on a focus loss. After
// every frame what must always hold is checked; a failure names the seed and the frame, and the
// same seed replays the same game.

#include "game/score.hpp"
#include "game_app.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace vennaroth {
namespace {

using engine::KeyCode;
using test::GameApp;
using test::StdoutCapture;

// Heights of the level: the floor's top and the walls' top.
constexpr float floor_height = 0.0f;
constexpr float wall_top = 3.0f;
// Entities a room brings at most (floor, ceiling, walls, lintels, panes, blockers, a Wendril),
// with room to spare, and those outside the rooms (outer walls, ground, rig, lights, an overlay).
constexpr std::size_t entities_per_room = 20;
constexpr std::size_t entities_besides_rooms = 60;

struct HeldKey {
    KeyCode key;
    float release_chance; // per frame while held: movement is held long, the rest tapped
};

constexpr std::array<HeldKey, 19> played_keys{{
    {KeyCode::W, 0.05f},        {KeyCode::A, 0.1f},           {KeyCode::S, 0.1f},
    {KeyCode::D, 0.1f},         {KeyCode::ArrowUp, 0.05f},    {KeyCode::ArrowDown, 0.1f},
    {KeyCode::ArrowLeft, 0.1f}, {KeyCode::ArrowRight, 0.1f},  {KeyCode::O, 0.5f},
    {KeyCode::P, 0.5f},         {KeyCode::I, 0.5f},           {KeyCode::R, 0.5f},
    {KeyCode::Enter, 0.5f},     {KeyCode::NumpadEnter, 0.5f}, {KeyCode::Space, 0.5f},
    {KeyCode::Q, 0.5f},         {KeyCode::E, 0.5f},           {KeyCode::F1, 0.5f},
    {KeyCode::ShiftLeft, 0.2f},
}};

bool finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool finite(glm::quat q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// The level's rooms a side, from its floor tiles: during GameOver and VictoryChoice the settings
// already hold the next level's size while the old level still stands.
std::uint64_t level_size(engine::World& world) {
    const auto tiles = static_cast<double>(test::floor_tiles(world));
    return static_cast<std::uint64_t>(std::llround(std::sqrt(tiles)));
}

// The one open doorway of the maze's boundary: the exit.
std::optional<glm::vec3> find_exit(engine::World& world, std::uint64_t size) {
    const float room = world.resource<MazeConfig>().room_size;
    const float edge = static_cast<float>(size) * room * 0.5f;
    const float offset = (static_cast<float>(size) - 1.0f) * room * 0.5f;
    std::optional<glm::vec3> exit;
    int open = 0;
    for (std::uint64_t i = 0; i < size; ++i) {
        const float along = static_cast<float>(i) * room - offset;
        for (const glm::vec3& door :
             {glm::vec3{edge, 1.1f, along}, glm::vec3{-edge, 1.1f, along},
              glm::vec3{along, 1.1f, edge}, glm::vec3{along, 1.1f, -edge}}) {
            if (!test::blocked(world, door)) {
                exit = door;
                ++open;
            }
        }
    }
    return open == 1 ? exit : std::nullopt;
}

// What the game printed and what the world said at the moment it must have printed it.
struct PrintedLines {
    std::vector<std::string> expected;
    std::vector<int> frames; // the frame of each expected line
    void add(std::string line, int frame) {
        expected.push_back(std::move(line));
        frames.push_back(frame);
    }
};

class RandomPlayer {
  public:
    explicit RandomPlayer(std::uint64_t seed) : seed_(seed), random_(seed), game_(seed) {}

    // Plays `frames` frames; returns the first broken invariant, or nothing.
    std::optional<std::string> play(int frames) {
        StdoutCapture out;
        game_.step(); // start-up
        GameState previous = game_.state();
        if (auto broken = check(0, previous)) {
            return broken;
        }
        for (int frame = 1; frame <= frames; ++frame) {
            input();
            if (game_.state() == GameState::Playing && chance() < 0.004f) {
                carry_out();
            }
            game_.step(frame_seconds());
            const GameState now = game_.state();
            expect_lines(previous, now, frame);
            if (auto broken = check(frame, now)) {
                return broken;
            }
            previous = now;
        }
        // A line printed in the last frame belongs to a change carried out in the next: one more
        // frame, with every key up, lets it happen.
        game_.world().resource<engine::Keyboard>().release_all();
        game_.step();
        expect_lines(previous, game_.state(), frames + 1);
        return compare_lines(out.take());
    }

    [[nodiscard]] int wins() const { return wins_; }
    [[nodiscard]] int defeats() const { return defeats_; }

  private:
    float chance() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(random_); }

    void input() {
        engine::Keyboard& keyboard = game_.world().resource<engine::Keyboard>();
        for (const HeldKey& k : played_keys) {
            if (keyboard.pressed(k.key)) {
                if (chance() < k.release_chance) {
                    keyboard.release(k.key);
                }
            } else if (chance() < 0.04f) {
                keyboard.press(k.key);
            }
        }
        if (chance() < 0.01f) {
            keyboard.release_all(); // focus lost: the window gets no releases
        }
        auto& motion = game_.world().resource<engine::Events<engine::MouseMotion>>();
        const int events = chance() < 0.5f ? 0 : 1 + static_cast<int>(chance() * 3.0f);
        for (int i = 0; i < events; ++i) {
            // Mostly a hand's motion (a thousandth to a thousand units), now and then a sweep no
            // mouse makes, up to 10^30.
            const float exponent =
                chance() < 0.9f ? -3.0f + 6.0f * chance() : 3.0f + 27.0f * chance();
            const auto sign = [&] { return chance() < 0.5f ? -1.0f : 1.0f; };
            motion.send({{sign() * std::pow(10.0f, exponent),
                          sign() * std::pow(10.0f, exponent * chance())}});
        }
    }

    // Random walks seldom find the way out, so now and then the player is set down just beyond
    // the exit, as one who found it would stand: the wins, upgrades and larger mazes get played
    // too.
    void carry_out() {
        glm::vec3 outward{0.0f};
        const float edge = std::max(std::abs(exit_.x), std::abs(exit_.z));
        if (std::abs(exit_.x) == edge) {
            outward.x = exit_.x > 0.0f ? 1.0f : -1.0f;
        } else {
            outward.z = exit_.z > 0.0f ? 1.0f : -1.0f;
        }
        engine::Transform& body = game_.body_transform();
        body.translation = glm::vec3{exit_.x, body.translation.y, exit_.z} + outward * 1.5f;
    }

    float frame_seconds() {
        const float roll = chance();
        if (roll < 0.8f) {
            return 0.001f + 0.032f * chance(); // 1 to 33 ms
        }
        if (roll < 0.95f) {
            return 0.033f + 0.467f * chance(); // up to half a second
        }
        if (roll < 0.998f) {
            return 0.5f + 4.5f * chance(); // a stall of up to five seconds
        }
        return 3600.0f; // a machine that slept with the game running
    }

    std::string where(int frame) const {
        std::ostringstream s;
        s << "seed " << seed_ << ", frame " << frame << ": ";
        return s.str();
    }

    // A mover stands between the floor and the wall tops, inside the maze's square, or outside
    // it only by the exit, no farther from it than it can have walked since it was last inside.
    std::optional<std::string> check_mover(const char* what, glm::vec3 p, float speed,
                                           float& outside_seconds, int frame) {
        if (p.y < floor_height || p.y > wall_top) {
            return where(frame) + what + " at height " + std::to_string(p.y);
        }
        const float edge =
            static_cast<float>(size_) * game_.world().resource<MazeConfig>().room_size * 0.5f;
        if (std::max(std::abs(p.x), std::abs(p.z)) <= edge) {
            outside_seconds = 0.0f;
            return std::nullopt;
        }
        outside_seconds += last_delta_;
        const float reach = 2.0f + speed * outside_seconds;
        const glm::vec2 from_exit{p.x - exit_.x, p.z - exit_.z};
        if (glm::length(from_exit) > reach) {
            std::ostringstream s;
            s << what << " outside the maze at (" << p.x << ", " << p.z << "), "
              << glm::length(from_exit) << " from the exit at (" << exit_.x << ", " << exit_.z
              << ")";
            return where(frame) + s.str();
        }
        return std::nullopt;
    }

    std::optional<std::string> check(int frame, GameState state) {
        engine::World& world = game_.world();
        last_delta_ = world.resource<engine::Time>().delta_seconds;
        const auto raw = static_cast<std::uint8_t>(state);
        if (raw > static_cast<std::uint8_t>(GameState::VictoryChoice)) {
            return where(frame) + "state " + std::to_string(raw);
        }
        for (const auto& [e, t] :
             engine::Query<engine::Entity, const engine::Transform>(world, {})) {
            if (!finite(t.translation) || !finite(t.rotation) || !finite(t.scale)) {
                return where(frame) + "a transform is not finite";
            }
        }
        for (const auto& g : engine::Query<const engine::GlobalTransform>(world, {})) {
            for (int c = 0; c < 4; ++c) {
                if (!finite(glm::vec3(g.matrix[c])) || !std::isfinite(g.matrix[c][3])) {
                    return where(frame) + "a world transform is not finite";
                }
            }
        }

        const MazeConfig& config = world.resource<MazeConfig>();
        const float density = world.resource<WendrilDensity>().value;
        const float speed = world.resource<WendrilSpeed>().value;
        if (config.size < 3 || config.size % 2 == 0 || !(density >= 0.25f && density <= 1.0f) ||
            !(speed >= 2.0f) || !std::isfinite(speed)) {
            std::ostringstream s;
            s << "settings size " << config.size << ", density " << density << ", speed " << speed;
            return where(frame) + s.str();
        }
        const GameScore& score = world.resource<GameScore>();
        if (state == GameState::GameOver && (score.level_score != 0 || score.total_score != 0)) {
            return where(frame) + "a defeat leaves a score";
        }
        if (state == GameState::Victory && score.level_score == 0) {
            return where(frame) + "a won level scored nothing";
        }

        const std::uint64_t size = level_size(world);
        if (state == GameState::Playing && size != config.size) {
            return where(frame) + "a level of " + std::to_string(size) + " rooms a side, not " +
                   std::to_string(config.size);
        }
        const std::size_t rooms = size * size;
        const std::size_t entities = world.entity_count();
        if (entities > entities_per_room * rooms + entities_besides_rooms) {
            return where(frame) + std::to_string(entities) + " entities in a level of " +
                   std::to_string(rooms) + " rooms";
        }
        if (test::floor_tiles(world) != rooms) {
            return where(frame) + "the level's floor is not one tile a room";
        }
        size_ = size;

        const std::optional<glm::vec3> exit = find_exit(world, size);
        if (!exit) {
            return where(frame) + "the outer wall has not exactly one open doorway";
        }
        exit_ = *exit;

        const std::vector<engine::Entity> bodies = test::entities_with<PlayerBody>(world);
        if (bodies.size() != 1) {
            return where(frame) + std::to_string(bodies.size()) + " player bodies";
        }
        const float player_speed = world.resource<PlayerSpeed>().value;
        if (auto broken =
                check_mover("the player", world.get<engine::Transform>(bodies[0])->translation,
                            player_speed, body_outside_, frame)) {
            return broken;
        }
        float wendril_outside = 0.0f;
        for (const auto& t :
             engine::Query<const engine::Transform, engine::With<Wendril>>(world, {})) {
            // A Wendril only ever follows the player, so it is never farther out than the player
            // may be.
            wendril_outside = body_outside_;
            if (auto broken = check_mover("a Wendril", t.translation, std::max(speed, player_speed),
                                          wendril_outside, frame)) {
                return broken;
            }
        }
        return std::nullopt;
    }

    // The lines the game must have printed on the change from `from` to `to`.
    void expect_lines(GameState from, GameState to, int frame) {

        if (from == to) {
            return;
        }
        engine::World& world = game_.world();
        const GameScore& score = world.resource<GameScore>();
        wins_ += to == GameState::Victory ? 1 : 0;
        defeats_ += to == GameState::GameOver ? 1 : 0;
        if (to == GameState::Victory) {
            lines_.add("Level score: " + std::to_string(score.level_score), frame);
            lines_.add("Total score: " + std::to_string(score.total_score), frame);
        } else if (from == GameState::Victory && to == GameState::VictoryChoice) {
            lines_.add("ENTER PRESSED - VictoryChoice", frame);
        } else if (from == GameState::VictoryChoice && to == GameState::Playing) {
            if (world.resource<MazeConfig>().size != size_before_) {
                lines_.add("Maze size increased to " +
                               std::to_string(world.resource<MazeConfig>().size),
                           frame);
            } else if (world.resource<WendrilSpeed>().value != speed_before_) {
                lines_.add("Wendril speed increased to " +
                               two_decimals(world.resource<WendrilSpeed>().value),
                           frame);
            } else {
                lines_.add("Wendril density increased to " +
                               two_decimals(world.resource<WendrilDensity>().value),
                           frame);
            }
        }
        if (to == GameState::Victory) {
            // The upgrade comes after this; only the upgrade changes these until then.
            size_before_ = world.resource<MazeConfig>().size;
            speed_before_ = world.resource<WendrilSpeed>().value;
        }
    }

    std::optional<std::string> compare_lines(const std::string& printed) {

        std::istringstream in(printed);
        std::string line;
        std::size_t i = 0;
        while (std::getline(in, line)) {
            if (i >= lines_.expected.size()) {
                return where(-1) + "an unexpected line \"" + line + "\"";
            }
            if (line != lines_.expected[i]) {
                return where(lines_.frames[i]) + "printed \"" + line + "\", the world says \"" +
                       lines_.expected[i] + "\"";
            }
            ++i;
        }
        if (i != lines_.expected.size()) {
            return where(lines_.frames[i]) + "missing line \"" + lines_.expected[i] + "\"";
        }
        return std::nullopt;
    }

    std::uint64_t seed_;
    std::mt19937_64 random_;
    GameApp game_;
    PrintedLines lines_;
    glm::vec3 exit_{0.0f};
    std::uint64_t size_ = 0; // of the level standing now
    float last_delta_ = 0.0f;
    float body_outside_ = 0.0f;
    std::uint64_t size_before_ = MazeConfig{}.size;
    float speed_before_ = WendrilSpeed{}.value;
    int wins_ = 0;
    int defeats_ = 0;
};

TEST(RandomPlay, NothingThatMustHoldBreaksUnderRandomInput) {
    // A few seeds, so a change in the game's flow meets fresh mazes; each replays exactly.
    int wins = 0;
    int defeats = 0;
    for (const std::uint64_t seed : {1u, 2u, 3u, 4u}) {
        RandomPlayer player(seed);
        const std::optional<std::string> broken = player.play(2500);
        EXPECT_FALSE(broken.has_value()) << *broken;
        wins += player.wins();
        defeats += player.defeats();
    }
    // The play reaches every screen, or the checks above would cover only walking.
    EXPECT_GT(wins, 4);
    EXPECT_GT(defeats, 4);
}

} // namespace
} // namespace vennaroth
