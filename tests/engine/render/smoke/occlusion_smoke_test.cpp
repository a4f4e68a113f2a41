// Occlusion culling leaves the picture as it is: a maze of rooms built of boxes (floors, ceilings
// facing up, walls with doorways, translucent panes in the doorways, outer walls all round) is
// drawn from a table of poses with culling on and off, and the two frames must match pixel for
// pixel while culling skips draws.

#include "engine/render/components.hpp"
#include "engine/render/extract.hpp"
#include "engine/transform/transform.hpp"
#include "smoke_support.hpp"

#include <glm/gtc/quaternion.hpp>
#include <string>
#include <tuple>

namespace engine::smoke {
namespace {

// An odd count puts the centre room on the origin, which the poses below rely on.
constexpr int maze_size = 9;
// Equals the length of a wall: two segments of 4 and a doorway of 1.
constexpr float room = 9.0f;

struct Pose {
    std::string name;
    glm::vec3 eye;
    float yaw; // radians about +Y from looking down -Z
};

// Builds the maze once per test and draws it repeatedly. Between the two frames of a pose only the
// culling switch changes, so any difference in the picture comes from culling.
class OcclusionSmoke : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // A return or skip inside the base SetUp ends only that call, so this override has to
        // check for itself before it builds the scene.
        if (!window) {
            return;
        }
        world.insert_resource(ClearColor{Color::srgb(0.2f, 0.0f, 0.2f)});
        camera = world.spawn(Camera3d{}, GlobalTransform{});
        for (const auto& [pitch, yaw, lux] :
             {std::tuple{0.87f, -0.52f, 15000.0f}, std::tuple{0.87f, 2.62f, 5000.0f}}) {
            DirectionalLight light;
            light.illuminance = lux;
            // The product applies the yaw first and then the pitch. The two yaws are half a turn
            // apart.
            world.spawn(light, GlobalTransform::from(Transform{}.with_rotation(
                                   glm::angleAxis(pitch, glm::vec3(1, 0, 0)) *
                                   glm::angleAxis(yaw, glm::vec3(0, 1, 0)))));
        }
        const Handle<StandardMaterial> floor =
            materials.add(StandardMaterial::from_color(Color::srgb(0.35f, 0.35f, 0.35f)));
        const Handle<StandardMaterial> ceiling =
            materials.add(StandardMaterial::from_color(Color::srgb(0.0f, 0.0f, 0.0f)));
        const Handle<StandardMaterial> wall =
            materials.add(StandardMaterial::from_color(Color::srgb(0.18f, 0.18f, 0.18f)));
        const Handle<StandardMaterial> pane =
            materials.add(StandardMaterial::from_color(Color::srgba(1.0f, 1.0f, 0.0f, 0.65f)));
        // With nine rooms of size 9 this is -36, so room centres run from -36 to 36 and the outer
        // walls stand at 40.5 on either side.
        const float first = -static_cast<float>(maze_size - 1) * room / 2.0f;
        for (int r = 0; r < maze_size; ++r) {
            for (int c = 0; c < maze_size; ++c) {
                const glm::vec3 p{first + static_cast<float>(c) * room, 0.0f,
                                  first + static_cast<float>(r) * room};
                add(plane_mesh({4.5f, 4.5f}), floor, p);
                // This plane faces up as well, so a camera inside the room sees its back, which
                // the material's default culling leaves undrawn.
                add(plane_mesh({4.5f, 4.5f}), ceiling, p + glm::vec3(0, 3, 0));
                // Each room adds its +Z and -X walls, and the neighbours supply the others. Only
                // the first row and the last column need an extra wall, which avoids two walls in
                // one place. That makes 180 walls of 4 pieces, and 882 pieces with the floors and
                // ceilings.
                add_wall(p + glm::vec3(0, 0, 4.5f), true, wall, pane);
                add_wall(p + glm::vec3(-4.5f, 0, 0), false, wall, pane);
                if (r == 0) {
                    add_wall(p + glm::vec3(0, 0, -4.5f), true, wall, pane);
                }
                if (c == maze_size - 1) {
                    add_wall(p + glm::vec3(4.5f, 0, 0), false, wall, pane);
                }
            }
        }
    }

    // A wall of two segments and a lintel round a doorway with a pane in it, along X or along Z.
    void add_wall(glm::vec3 middle, bool along_x, const Handle<StandardMaterial>& wall,
                  const Handle<StandardMaterial>& pane) {
        // Swaps length and thickness for walls along Z: a segment of 4 by 3 by 0.2 becomes (0.2,
        // 3, 4).
        const auto box = [along_x](float length, float height, float thickness) {
            return along_x ? glm::vec3(length, height, thickness)
                           : glm::vec3(thickness, height, length);
        };
        const auto at = [&](float along, float up) {
            return middle + (along_x ? glm::vec3(along, up, 0) : glm::vec3(0, up, along));
        };
        // The segments cover 0.5 to 4.5 on either side of the middle, which leaves a doorway 1
        // wide.
        add(box_mesh(box(4.0f, 3.0f, 0.2f)), wall, at(-2.5f, 1.5f));
        add(box_mesh(box(4.0f, 3.0f, 0.2f)), wall, at(2.5f, 1.5f));
        // The lintel spans heights 2.2 to 3, and the pane below fills 0 to 2.2. The pane blends,
        // so what lies behind it must still be drawn.
        add(box_mesh(box(1.0f, 0.8f, 0.2f)), wall, at(0.0f, 2.6f));
        add(box_mesh(box(1.0f, 2.2f, 0.05f)), pane, at(0.0f, 1.1f));
    }
    // Writes the world pose straight into GlobalTransform, since this fixture runs no step that
    // would derive it from a local transform.
    void add(const Mesh& mesh, const Handle<StandardMaterial>& material, glm::vec3 at) {
        world.spawn(Mesh3d{meshes.add(mesh)}, MeshMaterial3d{material},
                    GlobalTransform::from(Transform::from_translation(at)));
    }

    Image draw_from(const Pose& pose, bool culling) {
        *world.get<GlobalTransform>(camera) =
            GlobalTransform::from(Transform::from_translation(pose.eye).with_rotation(
                glm::angleAxis(pose.yaw, glm::vec3(0, 1, 0))));
        renderer->set_occlusion_culling(culling);
        // Has to follow the camera move, because the renderer draws from the extracted scene and
        // not from the world.
        extract_scene(world, scene);
        return draw(scene, 1);
    }

    World world;
    Entity camera;
    RenderScene scene;
};

TEST_F(OcclusionSmoke, TheFrameIsTheSameWithCullingOnAndOff) {
    // 40.5, the coordinate of the outer walls, so -edge + 1 stands one unit inside the wall.
    const float edge = static_cast<float>(maze_size) * room / 2.0f;
    // The two doorway poses put the eye within the 0.05 thickness of a pane, and the last two look
    // at the maze from outside.
    const Pose poses[] = {
        {"inside the centre room, facing a corner", {1.0f, 1.6f, -1.5f}, 0.7f},
        {"inside a room, facing a wall up close", {0.0f, 1.6f, -3.5f}, 0.1f},
        {"in a doorway, looking along the row", {0.0f, 1.6f, 4.5f}, 0.0f},
        {"in a doorway, looking through the wall's side", {-4.5f, 1.6f, 0.0f}, 1.2f},
        {"down a long line of doorways", {0.0f, 1.6f, 0.0f}, 0.0f},
        {"down a line of doorways, a little off it", {0.2f, 1.6f, 2.0f}, -0.03f},
        {"at an outer wall, facing it", {0.0f, 1.6f, -edge + 1.0f}, 0.0f},
        {"at an outer corner, facing along the wall", {edge - 1.0f, 1.6f, -edge + 1.0f}, 1.57f},
        {"outside the maze, facing its wall", {0.0f, 1.6f, edge + 3.0f}, 0.0f},
        {"outside the maze, far off and turned", {edge + 20.0f, 1.6f, edge + 15.0f}, 0.8f},
    };
    std::uint32_t occluded = 0;
    for (const Pose& pose : poses) {
        const Image off = draw_from(pose, false);
        // Read before the second draw, since the stats describe the latest frame.
        const std::uint32_t drawn_off = renderer->stats().draws - renderer->stats().culled;
        const Image on = draw_from(pose, true);
        const RenderStats& stats = renderer->stats();
        occluded += stats.occluded;
        // Stops the test on a mismatch, because the loop indexes both images by the length of one.
        ASSERT_EQ(on.size, off.size);
        std::size_t differing = 0;
        // Steps by whole pixels and counts a pixel once, however many of its color channels
        // differ. Alpha is not compared.
        for (std::size_t i = 0; i < on.rgba.size(); i += 4) {
            differing += on.rgba[i] != off.rgba[i] || on.rgba[i + 1] != off.rgba[i + 1] ||
                                 on.rgba[i + 2] != off.rgba[i + 2]
                             ? 1
                             : 0;
        }
        EXPECT_EQ(differing, 0u) << pose.name << ": " << stats.occluded << " draws hidden of "
                                 << drawn_off;
    }
    // Summed over ten poses, so more than 100 per pose on average. Without this check a culler
    // that hides nothing would pass.
    EXPECT_GT(occluded, 1000u) << "the poses must give the culler something to hide";
}

} // namespace
} // namespace engine::smoke
