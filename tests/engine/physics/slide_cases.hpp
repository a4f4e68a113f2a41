#pragma once
// A seeded table of single move-and-slide queries in a patch of maze: 3 x 3 rooms of floor tiles
// with doorway walls, half the doorways blocked, and a few other movers standing about. Movers are
// the game's two shapes, started near the walls (some sunk into the floor as a spawn leaves
// them) with random horizontal velocities and frame times; each case is one query.

#include "physics_fixture.hpp"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine::test {

struct SlideCase {
    bool cylinder;
    glm::vec3 position;
    glm::vec3 velocity;
    float time_step;
};

/// A tiny linear congruential generator: the same numbers on every platform and library.
class CaseRandom {
  public:
    explicit CaseRandom(std::uint32_t seed) : state_(seed) {}
    /// Uniform in [low, high).
    float uniform(float low, float high) {
        state_ = state_ * 1664525u + 1013904223u;
        return low + (high - low) * static_cast<float>(state_ >> 8) * (1.0f / 16777216.0f);
    }

  private:
    std::uint32_t state_;
};

inline constexpr float slide_room = 9.0f;

/// Calls add_box(full size, centre) for every box of the patch of maze.
template <typename Adder>
void add_slide_maze(Adder&& add_box, std::uint32_t seed) {
    CaseRandom random(seed);
    for (int row = -1; row <= 1; ++row) {
        for (int column = -1; column <= 1; ++column) {
            const glm::vec3 center{static_cast<float>(column) * slide_room, 0.0f,
                                   static_cast<float>(row) * slide_room};
            add_box(glm::vec3{9.0f, 0.1f, 9.0f}, center);
            for (const bool along_x : {true, false}) {
                const glm::vec3 middle =
                    center + (along_x ? glm::vec3{0.0f, 0.0f, 4.5f} : glm::vec3{-4.5f, 0.0f, 0.0f});
                const auto turn = [&](glm::vec3 v) {
                    return along_x ? v : glm::vec3{v.z, v.y, v.x};
                };
                add_box(turn({4.0f, 3.0f, 0.2f}), middle + turn({-2.5f, 1.5f, 0.0f}));
                add_box(turn({4.0f, 3.0f, 0.2f}), middle + turn({2.5f, 1.5f, 0.0f}));
                add_box(turn({1.0f, 0.8f, 0.2f}), middle + turn({0.0f, 2.6f, 0.0f}));
                if (random.uniform(0.0f, 1.0f) < 0.5f) {
                    add_box(turn({1.0f, 2.2f, 0.1f}), middle + turn({0.0f, 1.1f, 0.0f}));
                }
            }
        }
    }
}

/// The other movers: cylinders standing on the floor and one capsule, near the middle room's walls.
inline std::vector<std::pair<bool, glm::vec3>> slide_bystanders() {
    return {{true, {3.8f, 1.05f, 3.9f}},  {true, {-3.9f, 1.05f, 0.4f}},
            {true, {0.3f, 1.05f, 4.1f}},  {true, {-4.1f, 1.05f, -3.6f}},
            {false, {1.5f, 0.9f, -4.0f}}, {true, {-4.5f, 1.05f, 4.5f}}};
}

/// `count` cases from `seed`: starts anywhere in the middle room and round its walls, so most
/// queries meet a wall, a doorway edge, a blocker or a bystander.
inline std::vector<SlideCase> make_slide_cases(std::uint32_t seed, std::size_t count) {
    CaseRandom random(seed);
    std::vector<SlideCase> cases;
    const float time_steps[] = {1.0f / 60.0f, 1.0f / 30.0f, 0.25f, 0.0f};
    for (std::size_t i = 0; i < count; ++i) {
        SlideCase c;
        c.cylinder = random.uniform(0.0f, 1.0f) < 0.6f;
        const float standing = floor_top + (c.cylinder ? 1.0f : 0.85f);
        // A quarter start sunk into the floor by up to 0.05, as a spawn leaves them.
        const float sink = random.uniform(0.0f, 1.0f) < 0.25f ? random.uniform(0.0f, 0.05f) : 0.0f;
        c.position = {random.uniform(-4.9f, 4.9f), standing - sink, random.uniform(-4.9f, 4.9f)};
        const float angle = random.uniform(0.0f, 6.2831853f);
        const float speed = random.uniform(0.5f, 8.0f);
        c.velocity = {std::sin(angle) * speed, 0.0f, -std::cos(angle) * speed};
        c.time_step = time_steps[static_cast<int>(random.uniform(0.0f, 3.999f))];
        cases.push_back(c);
    }
    return cases;
}

/// The patch of maze with its bystanders in a collision world, and the query of one case as the
/// game's movers make it (the mover excluding no one: it is not in the world).
struct SlideScene {
    PhysicsWorld world;
    SlideSettings settings;
    std::vector<std::pair<glm::vec3, glm::vec3>> boxes; // full size, centre

    explicit SlideScene(std::uint32_t seed) {
        std::uint32_t next = 0;
        add_slide_maze(
            [&](glm::vec3 size, glm::vec3 center) {
                boxes.emplace_back(size, center);
                world.add(Entity{next++, 1}, Collider::box(size), RigidBody::Static, {}, center,
                          identity);
            },
            seed);
        for (const auto& [is_cylinder, at] : slide_bystanders()) {
            world.add(Entity{next++, 1}, is_cylinder ? cylinder : capsule, RigidBody::Kinematic, {},
                      at, identity);
        }
        world.flush();
    }
    [[nodiscard]] glm::vec3 run(const SlideCase& c) const {
        return world
            .move_and_slide(c.cylinder ? cylinder : capsule, c.position, identity, c.velocity,
                            c.time_step, settings, QueryFilter{}, accept_every_hit)
            .position;
    }
};

inline constexpr std::uint32_t slide_seed = 20270101u;
inline constexpr std::size_t slide_case_count = 600;

} // namespace engine::test
