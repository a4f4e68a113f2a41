#include "engine/render/components.hpp"
#include "engine/render/exposure.hpp"
#include "engine/render/extract.hpp"
#include "engine/transform/transform.hpp"
#include "smoke_support.hpp"

#include <glm/gtc/quaternion.hpp>
#include <numbers>

namespace engine::smoke {
namespace {

constexpr float quarter_turn = std::numbers::pi_v<float> / 2.0f;
const Rgb dark_purple{51, 0, 51};

class RenderSmoke : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        if (!window) {
            return;
        }
        world.insert_resource(ClearColor{Color::srgb(0.2f, 0.0f, 0.2f)});
        // The engine's default camera five units back from the origin, looking down -Z.
        world.spawn(Camera3d{}, GlobalTransform::from(Transform::from_xyz(0.0f, 0.0f, 5.0f)));
    }

    Entity spawn(const Mesh& mesh, const StandardMaterial& material, const Transform& at) {
        return world.spawn(Mesh3d{meshes.add(mesh)}, MeshMaterial3d{materials.add(material)},
                           GlobalTransform::from(at));
    }
    void spawn_light(glm::quat rotation, float lux) {
        DirectionalLight light;
        light.illuminance = lux;
        world.spawn(light, GlobalTransform::from(Transform{}.with_rotation(rotation)));
    }
    Image draw_world() {
        extract_scene(world, scene);
        return draw(scene);
    }

    World world;
    RenderScene scene;
};

TEST_F(RenderSmoke, EmptySceneShowsTheClearColourAsWritten) {
    const Image image = draw_world();
    ASSERT_EQ(image.size, glm::uvec2(320, 240));
    for (const auto& [fx, fy] : {std::pair{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {0.9f, 0.1f}}) {
        const Rgb c = image.at_fraction(fx, fy);
        EXPECT_TRUE(c.near(dark_purple, 2)) << c << " at " << fx << ", " << fy;
    }
}

TEST_F(RenderSmoke, FaceTowardsTheLightIsBrighterThanTheFaceAway) {
    // A grey box turned 45 degrees shows its +Z face on the right and its -X face on the left. The
    // light travels along -X (forward turned a quarter about +Y): it reaches the right face only.
    spawn(box_mesh(glm::vec3(2.0f)), StandardMaterial::from_color(Color::srgb(0.6f, 0.6f, 0.6f)),
          Transform{}.with_rotation(glm::angleAxis(quarter_turn / 2.0f, glm::vec3(0, 1, 0))));
    spawn_light(glm::angleAxis(quarter_turn, glm::vec3(0, 1, 0)), 10000.0f);
    const Image image = draw_world();
    const Rgb lit = image.at_fraction(0.56f, 0.5f);
    const Rgb unlit = image.at_fraction(0.44f, 0.5f);
    EXPECT_GT(lit.luma(), unlit.luma() + 150) << "lit " << lit << ", unlit " << unlit;
    EXPECT_FALSE(unlit.near(dark_purple, 2)) << "the unlit face is drawn, dimly: " << unlit;
    EXPECT_GT(unlit.luma(), 0) << "the ambient light reaches the face away from the light";
    EXPECT_EQ(lit.r, lit.b) << "a grey surface under white light stays grey: " << lit;
    EXPECT_EQ(renderer->stats().culled, 0u);
}

TEST_F(RenderSmoke, BrighterLightGivesABrighterButUnsaturatedFace) {
    const Entity box =
        spawn(box_mesh(glm::vec3(2.0f)),
              StandardMaterial::from_color(Color::srgb(0.35f, 0.35f, 0.35f)), Transform{});
    (void)box;
    // Shining straight down the view axis onto the +Z face.
    spawn_light(glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 5000.0f);
    const Rgb dim = draw_world().at_fraction(0.5f, 0.5f);
    world.storage<DirectionalLight>().at(0).illuminance = 15000.0f;
    const Rgb bright = draw_world().at_fraction(0.5f, 0.5f);
    EXPECT_GT(bright.luma(), dim.luma()) << dim << " then " << bright;
    EXPECT_LT(bright.r, 255) << "the filmic curve keeps 15,000 lux on grey below white";
}

TEST_F(RenderSmoke, TranslucentPaneBlendsOverWhatIsBehindIt) {
    // A red box, half covered by a blue pane at alpha 0.5 in front of it. The pane-only picture
    // gives the pane's own shaded colour; the blend of the two must then follow in linear space.
    const Transform box_at = Transform::from_xyz(-1.0f, 0.0f, -1.0f);
    const Transform pane_at = Transform::from_xyz(0.0f, 0.0f, 1.0f);
    const StandardMaterial red = StandardMaterial::from_color(Color::srgb(0.8f, 0.1f, 0.1f));
    const StandardMaterial blue =
        StandardMaterial::from_color(Color::srgba(0.1f, 0.2f, 0.9f, 0.5f));
    spawn_light(glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 8000.0f);
    const Entity box = spawn(box_mesh({2.0f, 2.0f, 0.5f}), red, box_at);
    const Rgb box_alone = draw_world().at_fraction(0.45f, 0.5f);
    world.despawn(box);
    const Entity pane = spawn(box_mesh({2.0f, 2.0f, 0.05f}), blue, pane_at);
    const Image pane_image = draw_world();
    const Rgb pane_alone = pane_image.at_fraction(0.45f, 0.5f);
    (void)pane;
    spawn(box_mesh({2.0f, 2.0f, 0.5f}), red, box_at); // drawn after the pane in extraction order
    const Image both = draw_world();
    const Rgb blended = both.at_fraction(0.45f, 0.5f);

    EXPECT_TRUE(pane_image.at_fraction(0.9f, 0.5f).near(dark_purple, 2));
    EXPECT_FALSE(pane_alone.near(dark_purple, 10)) << pane_alone;
    // c = a pane + (1 - a) behind, and pane_alone = a pane + (1 - a) background.
    const float a = 0.5f;
    const float bg[3] = {decode_srgb8(51), decode_srgb8(0), decode_srgb8(51)};
    const int p[3] = {pane_alone.r, pane_alone.g, pane_alone.b};
    const int b[3] = {box_alone.r, box_alone.g, box_alone.b};
    const int c[3] = {blended.r, blended.g, blended.b};
    for (int i = 0; i < 3; ++i) {
        const float expected =
            decode_srgb8(p[i]) - (1.0f - a) * bg[i] + (1.0f - a) * decode_srgb8(b[i]);
        EXPECT_NEAR(decode_srgb8(c[i]), expected, 0.01f + 0.03f * expected)
            << "channel " << i << ": box " << box_alone << ", pane " << pane_alone << ", both "
            << blended;
    }
}

TEST_F(RenderSmoke, BlendedSurfacesAreSortedFarToNearAndHiddenByOpaqueOnes) {
    spawn_light(glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 8000.0f);
    const Mesh pane = box_mesh({2.0f, 2.0f, 0.05f});
    // The near green pane is listed first: only the sort puts the far red one underneath.
    spawn(pane, StandardMaterial::from_color(Color::srgba(0.0f, 1.0f, 0.0f, 0.6f)),
          Transform::from_xyz(0.0f, 0.0f, 1.0f));
    spawn(pane, StandardMaterial::from_color(Color::srgba(1.0f, 0.0f, 0.0f, 0.6f)),
          Transform::from_xyz(0.0f, 0.0f, 0.0f));
    // A yellow pane behind an opaque wall on the right half: the wall hides it.
    spawn(box_mesh({1.0f, 2.0f, 0.2f}), StandardMaterial::from_color(Color::srgb(0.1f, 0.1f, 0.1f)),
          Transform::from_xyz(2.0f, 0.0f, -1.0f));
    spawn(pane, StandardMaterial::from_color(Color::srgba(1.0f, 1.0f, 0.0f, 0.9f)),
          Transform::from_xyz(2.0f, 0.0f, -2.0f));
    const Image image = draw_world();
    const Rgb overlap = image.at_fraction(0.5f, 0.5f);
    EXPECT_GT(overlap.g, overlap.r) << "the near pane is on top: " << overlap;
    EXPECT_GT(overlap.r, 40) << "the far pane shows through: " << overlap;
    // The wall's centre, 6 ahead and 2 to the right: x / (depth tan(fov / 2) aspect) in NDC.
    const float wall_ndc =
        2.0f / (6.0f * std::tan(std::numbers::pi_v<float> / 8.0f) * (4.0f / 3.0f));
    const Rgb wall = image.at_fraction(0.5f + 0.5f * wall_ndc, 0.5f);
    EXPECT_LT(std::abs(wall.r - wall.g), 3) << "no yellow shows through the wall: " << wall;
    EXPECT_EQ(renderer->stats().blended, 3u);
}

TEST_F(RenderSmoke, DrawsOutsideTheViewAreCulledAndFreedAssetsLeaveTheGpu) {
    spawn_light(glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 8000.0f);
    std::vector<Entity> spawned;
    for (int i = 0; i < 20; ++i) {
        // Half ahead of the camera, half behind it.
        const float z = i % 2 == 0 ? -2.0f * static_cast<float>(i) : 6.0f + static_cast<float>(i);
        spawned.push_back(spawn(box_mesh(glm::vec3(0.5f + 0.01f * static_cast<float>(i))),
                                StandardMaterial{}, Transform::from_xyz(0.0f, 0.0f, z)));
    }
    // The boxes ahead line up on the view axis, where the nearest hides the rest: without
    // occlusion culling only the frustum decides.
    renderer->set_occlusion_culling(false);
    (void)draw_world();
    EXPECT_EQ(renderer->stats().draws, 20u);
    EXPECT_EQ(renderer->stats().culled, 10u);
    EXPECT_EQ(renderer->stats().occluded, 0u);
    EXPECT_EQ(renderer->stats().mesh_assets, 20u);
    EXPECT_EQ(renderer->stats().gpu_meshes, 20u);

    // Equal meshes share one GPU copy.
    for (int i = 0; i < 5; ++i) {
        spawn(box_mesh(glm::vec3(3.0f)), StandardMaterial{}, Transform::from_xyz(0, 0, -50));
    }
    (void)draw_world();
    EXPECT_EQ(renderer->stats().mesh_assets, 25u);
    EXPECT_EQ(renderer->stats().gpu_meshes, 21u);

    // A level unloaded: its entities go, the stores free the assets, the mirrors follow.
    for (const Entity e : world.storage<Mesh3d>().entities()) {
        spawned.push_back(e);
    }
    for (const Entity e : spawned) {
        world.despawn(e);
    }
    meshes.free_unused();
    materials.free_unused();
    (void)draw_world();
    EXPECT_EQ(renderer->stats().mesh_assets, 0u);
    EXPECT_EQ(renderer->stats().gpu_meshes, 0u);
    EXPECT_EQ(renderer->stats().materials, 0u);
    EXPECT_TRUE(draw_world().at_fraction(0.5f, 0.5f).near(dark_purple, 2));
}

TEST_F(RenderSmoke, ModifiedMaterialIsSeenNextFrame) {
    spawn_light(glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 8000.0f);
    const Entity box =
        spawn(box_mesh(glm::vec3(2.0f)),
              StandardMaterial::from_color(Color::srgb(1.0f, 0.0f, 0.0f)), Transform{});
    const Rgb before = draw_world().at_fraction(0.5f, 0.5f);
    materials.get_mut(world.get<MeshMaterial3d>(box)->material)->base_color =
        Color::srgb(0.0f, 0.0f, 1.0f);
    const Rgb after = draw_world().at_fraction(0.5f, 0.5f);
    EXPECT_GT(before.r, before.b) << before;
    EXPECT_GT(after.b, after.r) << after;
}

TEST_F(RenderSmoke, HiddenEntitiesAreNotDrawnAndZeroSizeDrawsNothing) {
    spawn_light(glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 8000.0f);
    const Entity box = spawn(box_mesh(glm::vec3(2.0f)), StandardMaterial{}, Transform{});
    world.insert(box, Visibility::Hidden);
    EXPECT_TRUE(draw_world().at_fraction(0.5f, 0.5f).near(dark_purple, 2));
    world.insert(box, Visibility::Inherited);
    EXPECT_FALSE(draw_world().at_fraction(0.5f, 0.5f).near(dark_purple, 2));
    // A minimised window: nothing is drawn and nothing fails.
    renderer->render(scene, {0u, 0u});
    EXPECT_EQ(renderer->stats().culled, renderer->stats().draws);
}

} // namespace
} // namespace engine::smoke
