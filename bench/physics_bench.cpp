// The collision layer's costs in worlds laid out like the game's levels: a square grid of rooms
// 9 units apart, each with a floor tile and two walls with a doorway, half the doorways blocked.
// That is about 8.2 static boxes a room: 3,696 for 21 x 21 rooms, 21,192 for 51 x 51, and 30,231
// for 61 x 61, which stands for a level of 30,000 boxes.
// Prints the time to build and tear down the static world, the cost of one move-and-slide query
// of a walking capsule, and a frame of ~2,600 cylinders each chasing the capsule with one query
// and one pose update; then runs the same as Google Benchmark cases.

#include "engine/physics/physics_world.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using engine::Collider;
using engine::Entity;
using engine::PhysicsWorld;
using engine::RigidBody;

const glm::quat identity{1.0f, 0.0f, 0.0f, 0.0f};
const Collider capsule = Collider::capsule(/*radius=*/0.3f, /*segment_length=*/1.1f);
const Collider cylinder = Collider::cylinder(/*radius=*/0.2f, /*height=*/2.0f);
constexpr float frame = 1.0f / 60.0f;
constexpr float room = 9.0f;

double microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

struct Box {
    glm::vec3 size;
    glm::vec3 center;
};

/// The static boxes of a level of size x size rooms centred on the origin.
std::vector<Box> level_boxes(int size) {
    std::vector<Box> boxes;
    std::uint32_t seed = 12345u;
    const auto closed = [&] {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 31) != 0;
    };
    // A wall with a doorway centred at `middle`, along X (the +Z side of a room) or along Z.
    const auto wall = [&](glm::vec3 middle, bool along_x) {
        const auto turn = [&](glm::vec3 v) { return along_x ? v : glm::vec3{v.z, v.y, v.x}; };
        boxes.push_back({turn({4.0f, 3.0f, 0.2f}), middle + turn({-2.5f, 1.5f, 0.0f})});
        boxes.push_back({turn({4.0f, 3.0f, 0.2f}), middle + turn({2.5f, 1.5f, 0.0f})});
        boxes.push_back({turn({1.0f, 0.8f, 0.2f}), middle + turn({0.0f, 2.6f, 0.0f})});
        if (closed()) {
            boxes.push_back({turn({1.0f, 2.2f, 0.1f}), middle + turn({0.0f, 1.1f, 0.0f})});
        }
    };
    const float offset = static_cast<float>(size - 1) * room * 0.5f;
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            const glm::vec3 center{static_cast<float>(column) * room - offset, 0.0f,
                                   static_cast<float>(row) * room - offset};
            boxes.push_back({{9.0f, 0.1f, 9.0f}, center});
            wall(center + glm::vec3{0.0f, 0.0f, 4.5f}, true);
            wall(center + glm::vec3{-4.5f, 0.0f, 0.0f}, false);
            if (row == 0) {
                wall(center + glm::vec3{0.0f, 0.0f, -4.5f}, true);
            }
            if (column == size - 1) {
                wall(center + glm::vec3{4.5f, 0.0f, 0.0f}, false);
            }
        }
    }
    return boxes;
}

/// A world holding a level's boxes as entities 0 .. n-1, flushed.
struct Level {
    explicit Level(int size) : boxes(level_boxes(size)) {
        for (std::uint32_t i = 0; i < boxes.size(); ++i) {
            world.add(Entity{i, 1}, Collider::box(boxes[i].size), RigidBody::Static, {},
                      boxes[i].center, identity);
        }
        world.flush();
    }
    std::uint32_t next_index() const { return static_cast<std::uint32_t>(world.size()) + 1000000u; }

    std::vector<Box> boxes;
    PhysicsWorld world;
};

struct Percentiles {
    double median;
    double p99;
};

Percentiles percentiles(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[samples.size() * 99 / 100]};
}

/// The capsule's heading (degrees from -Z towards +X) in frame `i`: a new heading every 2 s, a
/// little off the walls' directions, so it walks across rooms, slides along walls and presses
/// into creases and blockers.
float heading_at(int i) {
    constexpr float headings[] = {8.0f, 100.0f, 185.0f, 280.0f, 40.0f, 130.0f, 223.0f, 310.0f};
    return headings[(i / 120) % 8];
}

/// A walking capsule's queries: the capsule is itself a kinematic body, excluded by its filter.
class Walker {
  public:
    explicit Walker(Level& level) : level_(level), self_{level.next_index(), 1} {
        level_.world.add(self_, capsule, RigidBody::Kinematic, {}, position_, identity);
    }
    /// One frame's query; `touched` tells whether it met any collider (a wall, a blocker, or the
    /// floor it was sunk into).
    Clock::duration step(int i, bool& touched) {
        const float yaw = glm::radians(heading_at(i));
        const glm::vec3 velocity = glm::vec3{std::sin(yaw), 0.0f, -std::cos(yaw)} * 3.0f;
        touched = false;
        const auto on_hit = [&touched](const engine::SlideHit&) {
            touched = true;
            return true;
        };
        const auto begin = Clock::now();
        const engine::SlideResult result =
            level_.world.move_and_slide(capsule, position_, identity, velocity, frame, settings_,
                                        engine::QueryFilter::excluding(self_), on_hit);
        const auto took = Clock::now() - begin;
        benchmark::DoNotOptimize(result);
        travelled_ += glm::length(result.position - position_);
        position_ = result.position;
        level_.world.set_pose(self_, position_, identity);
        return took;
    }
    glm::vec3 position() const { return position_; }
    /// Units walked so far: 3 per second of frames when nothing stops the capsule.
    float travelled() const { return travelled_; }

  private:
    Level& level_;
    Entity self_;
    glm::vec3 position_{0.0f, 0.85f, 0.0f}; // spawned 0.05 into the floor, as the game does
    float travelled_ = 0.0f;
    engine::SlideSettings settings_;
};

/// One cylinder per room but the centre one, each walking straight at the capsule at 2 units/s.
class Chasers {
  public:
    Chasers(Level& level, int size) : level_(level) {
        const float offset = static_cast<float>(size - 1) * room * 0.5f;
        for (int row = 0; row < size; ++row) {
            for (int column = 0; column < size; ++column) {
                if (2 * row + 1 == size && 2 * column + 1 == size) {
                    continue;
                }
                const glm::vec3 at{static_cast<float>(column) * room - offset, 1.0f,
                                   static_cast<float>(row) * room - offset};
                const Entity entity{level.next_index(), 1};
                level_.world.add(entity, cylinder, RigidBody::Kinematic, {}, at, identity);
                movers_.push_back({entity, at});
            }
        }
        level_.world.flush();
    }
    std::size_t count() const { return movers_.size(); }

    /// One frame: every cylinder queries, then the poses go back into the world as the sync
    /// would. Appends each query's time; returns the time of the pose updates and the flush.
    Clock::duration step(glm::vec3 target, std::vector<double>& query_times) {
        for (Mover& mover : movers_) {
            const glm::vec3 offset{target.x - mover.position.x, 0.0f, target.z - mover.position.z};
            if (glm::dot(offset, offset) < 0.01f) {
                continue;
            }
            const glm::vec3 velocity = glm::normalize(offset) * 2.0f;
            const auto begin = Clock::now();
            const engine::SlideResult result = level_.world.move_and_slide(
                cylinder, mover.position, identity, velocity, frame, settings_,
                engine::QueryFilter::excluding(mover.entity), engine::accept_every_hit);
            query_times.push_back(microseconds(Clock::now() - begin));
            mover.position = result.position;
        }
        const auto begin = Clock::now();
        for (const Mover& mover : movers_) {
            level_.world.set_pose(mover.entity, mover.position, identity);
        }
        level_.world.flush();
        return Clock::now() - begin;
    }

  private:
    struct Mover {
        Entity entity;
        glm::vec3 position;
    };
    Level& level_;
    std::vector<Mover> movers_;
    engine::SlideSettings settings_;
};

void print_build(int size) {
    std::vector<double> builds;
    std::vector<double> teardowns;
    std::size_t count = 0;
    for (int run = 0; run < 5; ++run) {
        const std::vector<Box> boxes = level_boxes(size);
        count = boxes.size();
        PhysicsWorld world;
        auto begin = Clock::now();
        for (std::uint32_t i = 0; i < boxes.size(); ++i) {
            world.add(Entity{i, 1}, Collider::box(boxes[i].size), RigidBody::Static, {},
                      boxes[i].center, identity);
        }
        world.flush();
        builds.push_back(microseconds(Clock::now() - begin) / 1000.0);
        begin = Clock::now();
        for (std::uint32_t i = 0; i < boxes.size(); ++i) {
            world.remove(Entity{i, 1});
        }
        world.flush();
        teardowns.push_back(microseconds(Clock::now() - begin) / 1000.0);
    }
    const Percentiles build = percentiles(builds);
    const Percentiles teardown = percentiles(teardowns);
    std::printf("%2dx%-2d rooms, %6zu static boxes: add all + flush %7.2f ms, remove all + flush "
                "%6.2f ms (median of 5)\n",
                size, size, count, build.median, teardown.median);
}

void print_walk(int size) {
    Level level(size);
    Walker walker(level);
    std::vector<double> times;
    std::vector<double> touching; // the queries that met a collider: the costly ones
    constexpr int frames = 20000;
    for (int i = 0; i < frames; ++i) {
        bool touched = false;
        times.push_back(microseconds(walker.step(i, touched)));
        if (touched) {
            touching.push_back(times.back());
        }
    }
    const Percentiles p = percentiles(times);
    const Percentiles t = percentiles(touching);
    std::printf("%2dx%-2d %6zu boxes, capsule walking, %d queries: median %6.2f us, p99 %6.2f us; "
                "the %zu (%.0f%%) that met a collider: median %6.2f us, p99 %6.2f us; walked "
                "%.0f of %.0f units\n",
                size, size, level.boxes.size(), frames, p.median, p.p99, touching.size(),
                100.0 * static_cast<double>(touching.size()) / frames, t.median, t.p99,
                static_cast<double>(walker.travelled()), 3.0 * frames * frame);
}

void print_chase(int size) {
    Level level(size);
    Chasers chasers(level, size);
    const glm::vec3 target{0.0f, 0.9f, 0.0f};
    std::vector<double> query_times;
    std::vector<double> frame_times;
    std::vector<double> sync_times;
    constexpr int frames = 300;
    for (int i = 0; i < frames; ++i) {
        const std::size_t first = query_times.size();
        const auto sync = chasers.step(target, query_times);
        double sum = 0.0;
        for (std::size_t q = first; q < query_times.size(); ++q) {
            sum += query_times[q];
        }
        frame_times.push_back(sum / 1000.0);
        sync_times.push_back(microseconds(sync) / 1000.0);
    }
    const Percentiles query = percentiles(query_times);
    const Percentiles frame_cost = percentiles(frame_times);
    const Percentiles sync = percentiles(sync_times);
    std::printf("%2dx%-2d %zu cylinders chasing, %d frames: query median %5.2f us, p99 %6.2f us; "
                "all queries of a frame median %5.2f ms, p99 %5.2f ms; pose updates + flush "
                "median %5.3f ms\n",
                size, size, chasers.count(), frames, query.median, query.p99, frame_cost.median,
                frame_cost.p99, sync.median);
}

void BM_BuildLevel(benchmark::State& state) {
    const std::vector<Box> boxes = level_boxes(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PhysicsWorld world;
        for (std::uint32_t i = 0; i < boxes.size(); ++i) {
            world.add(Entity{i, 1}, Collider::box(boxes[i].size), RigidBody::Static, {},
                      boxes[i].center, identity);
        }
        world.flush();
        benchmark::DoNotOptimize(world);
    }
    state.counters["boxes"] = static_cast<double>(boxes.size());
}
BENCHMARK(BM_BuildLevel)->Arg(21)->Arg(51)->Arg(61)->Unit(benchmark::kMillisecond);

void BM_CapsuleWalk(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)));
    Walker walker(level);
    int i = 0;
    bool touched = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(walker.step(i++, touched));
    }
}
BENCHMARK(BM_CapsuleWalk)->Arg(21)->Arg(51)->Unit(benchmark::kMicrosecond);

void BM_ChaseFrame(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    Level level(size);
    Chasers chasers(level, size);
    std::vector<double> query_times;
    for (auto _ : state) {
        query_times.clear();
        benchmark::DoNotOptimize(chasers.step({0.0f, 0.9f, 0.0f}, query_times));
    }
    state.counters["cylinders"] = static_cast<double>(chasers.count());
}
BENCHMARK(BM_ChaseFrame)->Arg(51)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    std::printf("== static world build and teardown ==\n");
    for (const int size : {21, 51, 61}) {
        print_build(size);
    }
    std::printf(
        "== move-and-slide of a capsule (r 0.3, segment 1.1) at 3 units/s, 1/60 s frames ==\n");
    for (const int size : {21, 51, 61}) {
        print_walk(size);
    }
    std::printf(
        "== cylinders (r 0.2, height 2) chasing the capsule at 2 units/s, 1/60 s frames ==\n");
    print_chase(51);
    std::printf("== Google Benchmark ==\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
