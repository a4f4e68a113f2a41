#include "engine/render/frustum.hpp"
#include "engine/render/occlusion.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace engine {
namespace {

constexpr glm::uvec2 viewport{320, 180};
constexpr float near_plane = 0.1f;

// The engine's default camera at `eye`, looking along `forward`.
glm::mat4 view_projection(glm::vec3 eye, glm::vec3 forward) {
    const PerspectiveProjection p{};
    const glm::mat4 view = glm::lookAtRH(eye, eye + forward, glm::vec3(0, 1, 0));
    return projection_matrix(p, static_cast<float>(viewport.x) / static_cast<float>(viewport.y)) *
           view;
}

// Box meshes placed in the world: they keep their mesh, pose and draw alive for the culler.
struct Scene {
    struct Piece {
        Mesh mesh;
        glm::mat4 world;
        bool opaque;
        bool cull_back_faces;
    };
    std::vector<Piece> pieces;

    void add_box(glm::vec3 center, glm::vec3 size, bool opaque = true, bool culled = true) {
        pieces.push_back({box_mesh(size), glm::translate(glm::mat4(1.0f), center), opaque, culled});
    }
    void add_plane(glm::vec3 center, glm::vec2 half_size, glm::mat4 turn, bool culled) {
        pieces.push_back(
            {plane_mesh(half_size), glm::translate(glm::mat4(1.0f), center) * turn, true, culled});
    }
    [[nodiscard]] std::vector<OcclusionDraw> draws() const {
        std::vector<OcclusionDraw> out;
        for (const Piece& p : pieces) {
            out.push_back({transform_aabb(compute_aabb(p.mesh), p.world), &p.world,
                           p.mesh.positions, p.mesh.indices, p.opaque, p.cull_back_faces});
        }
        return out;
    }
    // Which pieces the culler hides, seen from `eye` along `forward`.
    [[nodiscard]] std::vector<bool> hidden_from(glm::vec3 eye, glm::vec3 forward,
                                                OcclusionSettings settings = {}) const {
        OcclusionBuffer buffer;
        std::vector<std::uint8_t> hidden;
        const std::vector<OcclusionDraw> d = draws();
        buffer.cull(d, view_projection(eye, forward), near_plane, viewport, settings, hidden);
        return {hidden.begin(), hidden.end()};
    }
};

const glm::vec3 ahead{0.0f, 0.0f, -1.0f};

struct OcclusionCase {
    std::string name;
    void (*build)(Scene&);
    glm::vec3 eye;
    glm::vec3 forward;
    std::vector<bool> hidden; // per piece, in the order built
};

void PrintTo(const OcclusionCase& c, std::ostream* os) {
    *os << c.name;
}

class OcclusionCulling : public ::testing::TestWithParam<OcclusionCase> {};

TEST_P(OcclusionCulling, HidesOnlyWhatLiesWhollyBehindNearerOpaqueSurfaces) {
    const OcclusionCase& c = GetParam();
    Scene scene;
    c.build(scene);
    EXPECT_EQ(scene.hidden_from(c.eye, c.forward), c.hidden);
}

// A wall 4 wide and 2 high, 0.2 thick, 5 ahead of the eye at the origin: it covers the middle
// of the view.
void wall(Scene& s) {
    s.add_box({0, 0, -5}, {4, 2, 0.2f});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OcclusionCulling,
    ::testing::Values(
        OcclusionCase{"ABoxBehindAWallIsHidden",
                      [](Scene& s) {
                          wall(s);
                          s.add_box({0, 0, -10}, {1, 1, 1});
                      },
                      {0, 0, 0},
                      ahead,
                      {false, true}},
        OcclusionCase{"ABoxInFrontOfTheWallIsNot",
                      [](Scene& s) {
                          wall(s);
                          s.add_box({0, 0, -3}, {1, 1, 1});
                      },
                      {0, 0, 0},
                      ahead,
                      {false, false}},
        OcclusionCase{"ABoxThatReachesPastTheWallsEdgeIsNot",
                      [](Scene& s) {
                          wall(s);
                          s.add_box({4.5f, 0, -10}, {2, 1, 1}); // its left end is behind the wall
                      },
                      {0, 0, 0},
                      ahead,
                      {false, false}},
        OcclusionCase{"ABoxSeenThroughAGapBetweenTwoWallsIsNot",
                      [](Scene& s) {
                          s.add_box({-2.25f, 0, -5}, {4, 4, 0.2f});
                          s.add_box({2.25f, 0, -5}, {4, 4, 0.2f});
                          s.add_box({0, 0, -10}, {0.5f, 0.5f, 0.5f}); // behind the 0.5 gap
                          s.add_box({-3, 0, -10}, {0.5f, 0.5f, 0.5f});
                      },
                      {0, 0, 0},
                      ahead,
                      {false, false, false, true}},
        OcclusionCase{"ABoxIsHiddenOnlyWithDepthToSpare",
                      [](Scene& s) {
                          wall(s);
                          // Fronts at the wall's back face, and a hair behind its front face.
                          s.add_box({0, 0, -5.6f}, {1, 1, 1});
                          s.add_box({0, 0, -5.4005f}, {1, 1, 1});
                      },
                      {0, 0, 0},
                      ahead,
                      {false, true, false}},
        OcclusionCase{"ATranslucentPaneHidesNothing",
                      [](Scene& s) {
                          s.add_box({0, 0, -5}, {8, 4, 0.2f}, false);
                          s.add_box({0, 0, -10}, {1, 1, 1});
                      },
                      {0, 0, 0},
                      ahead,
                      {false, false}},
        // A plane facing +Y seen from below shows its back: where the GPU culls back faces it
        // draws nothing, so it hides nothing; drawn two-sided it hides what lies above it.
        OcclusionCase{"ABackFaceHidesNothing",
                      [](Scene& s) {
                          s.add_plane({0, 3, 0}, {3, 3}, glm::mat4(1.0f), true);
                          s.add_box({0, 6, -1.2f}, {1, 1, 1});
                      },
                      {0, 0, 0},
                      {0, 1, -0.2f},
                      {false, false}},
        OcclusionCase{"ATwoSidedSurfaceHidesFromBehindToo",
                      [](Scene& s) {
                          s.add_plane({0, 3, 0}, {3, 3}, glm::mat4(1.0f), false);
                          s.add_box({0, 6, -1.2f}, {1, 1, 1});
                      },
                      {0, 0, 0},
                      {0, 1, -0.2f},
                      {false, true}},
        OcclusionCase{"AnOccluderThroughTheNearPlaneHidesNothing",
                      [](Scene& s) {
                          s.add_box({0, 0, 0}, {8, 4, 0.2f}); // the eye stands inside it
                          s.add_box({0, 0, -10}, {1, 1, 1});
                      },
                      {0, 0, 0},
                      ahead,
                      {false, false}},
        OcclusionCase{"BoxesAroundOrBehindTheEyeAreNeverHidden",
                      [](Scene& s) {
                          wall(s);
                          s.add_box({0, 0, 0}, {1, 1, 1});
                          s.add_box({0, 0, 3}, {1, 1, 1});
                      },
                      {0, 0, 0},
                      ahead,
                      {false, false, false}}),
    [](const ::testing::TestParamInfo<OcclusionCase>& info) { return info.param.name; });

TEST(OcclusionBuffer, MarksOnlyCellsWhollyCoveredAtTheFarthestDepthOverThem) {
    // A wall turned 60 degrees about Y: its depth changes across the screen, and each covered
    // cell holds at least the depth of every point of the wall over it.
    OcclusionBuffer buffer;
    const glm::mat4 vp = view_projection({0, 0, 0}, ahead);
    buffer.begin(vp, near_plane, viewport, {});
    const Mesh mesh = plane_mesh({4.0f, 2.0f});
    const glm::mat4 world = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -8)) *
                            glm::rotate(glm::mat4(1.0f), glm::radians(60.0f), glm::vec3(0, 1, 0)) *
                            glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(1, 0, 0));
    buffer.add_occluder(mesh.positions, mesh.indices, world, false);
    const float nearest = 8.0f - 4.0f * std::sin(glm::radians(60.0f));
    const float farthest = 8.0f + 4.0f * std::sin(glm::radians(60.0f));
    int covered = 0;
    for (std::uint32_t y = 0; y < buffer.size().y; ++y) {
        for (std::uint32_t x = 0; x < buffer.size().x; ++x) {
            const float d = buffer.depth_at(x, y);
            if (d != std::numeric_limits<float>::infinity()) {
                ++covered;
                EXPECT_GE(d, nearest);
                EXPECT_LE(d, farthest * 1.001f);
            }
        }
    }
    EXPECT_GT(covered, 100);
}

// Rooms of a square maze built of boxes: every room has walls on two sides, each with a doorway
// of width 1 in its middle, and a floor. The eye stands in the middle room looking along a row.
Scene maze_of(int size) {
    Scene s;
    const float room = 9.0f;
    for (int r = 0; r < size; ++r) {
        for (int c = 0; c < size; ++c) {
            const glm::vec3 p{(static_cast<float>(c) - static_cast<float>(size - 1) / 2) * room,
                              0.0f,
                              (static_cast<float>(r) - static_cast<float>(size - 1) / 2) * room};
            s.add_box(p + glm::vec3(0, -0.05f, 0), {room, 0.1f, room});
            for (const float side : {-2.5f, 2.5f}) {
                s.add_box(p + glm::vec3(side, 1.5f, 4.5f), {4, 3, 0.2f});
                s.add_box(p + glm::vec3(-4.5f, 1.5f, side), {0.2f, 3, 4});
            }
            s.add_box(p + glm::vec3(0, 2.6f, 4.5f), {1, 0.8f, 0.2f});
            s.add_box(p + glm::vec3(-4.5f, 2.6f, 0), {0.2f, 0.8f, 1});
        }
    }
    return s;
}

std::size_t drawn_from(const Scene& scene, glm::vec3 eye, glm::vec3 forward) {
    const glm::mat4 vp = view_projection(eye, forward);
    const Frustum frustum = Frustum::from_view_projection(vp);
    std::vector<OcclusionDraw> in_view;
    for (const OcclusionDraw& d : scene.draws()) {
        if (frustum.intersects(d.bounds)) {
            in_view.push_back(d);
        }
    }
    OcclusionBuffer buffer;
    std::vector<std::uint8_t> hidden;
    const std::size_t occluded =
        buffer.cull(in_view, vp, near_plane, viewport, OcclusionSettings{}, hidden);
    return in_view.size() - occluded;
}

TEST(OcclusionCulling, ALargerMazeDrawsAboutAsMuchFromTheSamePose) {
    // An eye off the middle of the centre room, turned all round: no straight line of open
    // doorways runs from it through the maze, so what lies beyond the nearest walls is hidden,
    // however large the maze. (From the room's middle, down a row of doorways, the larger maze
    // adds the rooms along the row, which are seen.)
    const Scene small = maze_of(21), large = maze_of(51);
    const glm::vec3 eye{1.3f, 1.6f, -2.1f};
    for (int k = 0; k < 16; ++k) {
        const float heading = 0.3f + static_cast<float>(k) * 0.39f;
        const glm::vec3 forward{std::cos(heading), 0.0f, std::sin(heading)};
        const std::size_t a = drawn_from(small, eye, forward);
        const std::size_t b = drawn_from(large, eye, forward);
        EXPECT_LE(b, a + a / 4) << "heading " << heading << ": 21 x 21 draws " << a
                                << ", 51 x 51 draws " << b;
        EXPECT_LT(b, 40u) << "heading " << heading << ", of " << large.pieces.size();
    }
}

} // namespace
} // namespace engine
