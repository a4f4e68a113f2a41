// One move-and-slide query ends where it ended when every pair went through Bullet's narrow
// phase: a seeded table of queries in a patch of maze (slide_cases.hpp), compared with the rest
// positions recorded then (slide_expected.inc). Each ends within 1e-4 of its record, Bullet's own
// tolerance aside:
// - a query that Bullet's conservative advancement stopped up to 0.001 short of a curved contact
//   (its stop tolerance) ends up to that much farther along its way now, never nearer its start;
// - a query that starts sunk deeper than a spawn leaves a mover (0.05) into a wall is pushed out
//   along depths that Bullet's EPA gives to a few 1e-4; the game never starts a mover there.
// Both kinds end within 0.001 of their record and stay a few cases of the table.

#include "engine/physics/upright_casts.hpp"
#include "slide_cases.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace engine::test {
namespace {

constexpr std::array<glm::vec3, slide_case_count> recorded{{
#include "slide_expected.inc"
}};

/// How deep the case's start sinks into the boxes that are not floor tiles.
float deepest_wall_overlap(const SlideScene& scene, const SlideCase& c) {
    const auto mover = detail::upright_shape(c.cylinder ? cylinder : capsule, c.position, identity);
    float deepest = 0.0f;
    for (const auto& [size, center] : scene.boxes) {
        if (size.y > 0.2f) {
            const auto box = detail::upright_shape(Collider::box(size), center, identity);
            deepest = std::max(deepest, -detail::upright_contact(*mover, *box).distance);
        }
    }
    return deepest;
}

TEST(SlideRegression, EveryQueryEndsWhereBulletsNarrowPhaseLeftItWithin1e4) {
    const SlideScene scene(slide_seed);
    const std::vector<SlideCase> cases = make_slide_cases(slide_seed, slide_case_count);
    std::size_t blocked = 0; // cases that met something: the table is no table of free walks
    std::size_t beyond = 0;  // cases more than 1e-4 from their record
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const SlideCase& c = cases[i];
        const glm::vec3 end = scene.run(c);
        SCOPED_TRACE(::testing::Message()
                     << "case " << i << (c.cylinder ? " cylinder" : " capsule") << " from ("
                     << c.position.x << ", " << c.position.y << ", " << c.position.z << ")");
        const float apart = glm::length(end - recorded[i]);
        if (apart > 1e-4f) {
            const bool farther =
                glm::length(end - c.position) >= glm::length(recorded[i] - c.position) - 1e-5f;
            const bool deep = deepest_wall_overlap(scene, c) > 0.05f;
            EXPECT_TRUE(farther || deep) << "ended nearer its start than Bullet left it";
            EXPECT_LE(apart, 1e-3f);
            std::printf("case %zu: %g from its record (%s)\n", i, apart,
                        deep ? "deep start" : "Bullet stopped short");
            ++beyond;
        }
        const glm::vec3 free = c.position + c.velocity * c.time_step;
        blocked += glm::length(recorded[i] - free) > 1e-3f ? 1 : 0;
    }
    EXPECT_GT(blocked, cases.size() / 4);
    EXPECT_LE(beyond, cases.size() / 100);
}

} // namespace
} // namespace engine::test
