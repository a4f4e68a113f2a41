// One move-and-slide query ends where it ended when every pair went through Bullet's narrow
// phase: a seeded table of queries in a patch of maze (slide_cases.hpp), compared with the rest
// positions recorded then (slide_expected.inc).

#include "slide_cases.hpp"

#include <array>
#include <cmath>

namespace engine::test {
namespace {

constexpr std::array<glm::vec3, slide_case_count> recorded{{
#include "slide_expected.inc"
}};

TEST(SlideRegression, EveryQueryEndsWhereBulletsNarrowPhaseLeftItWithin1e4) {
    const SlideScene scene(slide_seed);
    const std::vector<SlideCase> cases = make_slide_cases(slide_seed, slide_case_count);
    std::size_t blocked = 0; // cases that met something: the table is no table of free walks
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const SlideCase& c = cases[i];
        const glm::vec3 end = scene.run(c);
        SCOPED_TRACE(::testing::Message()
                     << "case " << i << (c.cylinder ? " cylinder" : " capsule") << " from ("
                     << c.position.x << ", " << c.position.y << ", " << c.position.z << ")");
        EXPECT_NEAR(end.x, recorded[i].x, 1e-4f);
        EXPECT_NEAR(end.y, recorded[i].y, 1e-4f);
        EXPECT_NEAR(end.z, recorded[i].z, 1e-4f);
        const glm::vec3 free = c.position + c.velocity * c.time_step;
        blocked += glm::length(recorded[i] - free) > 1e-3f ? 1 : 0;
    }
    EXPECT_GT(blocked, cases.size() / 4);
}

} // namespace
} // namespace engine::test
