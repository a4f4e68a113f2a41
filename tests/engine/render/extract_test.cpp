/*
 * Checks how extract_scene turns a World into a RenderScene: which entities become draws, how
 * visibility passes down the hierarchy, and how the camera, lights and resources are carried over.
 * The fixture supplies a world with one mesh and one material handle, and most tests spawn
 * entities, extract, and compare the resulting scene. One test extracts twice into the same scene
 * to show that results do not pile up.
 */
#include "engine/render/extract.hpp"
#include "engine/transform/transform.hpp"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>
#include <numbers>

namespace engine {
namespace {

struct ExtractFixture : ::testing::Test {
    World world;
    Assets<Mesh> meshes;
    Assets<StandardMaterial> materials;
    // Must stay declared after meshes, since members are initialised in declaration order and this
    // one calls add on it. The same holds for grey and materials.
    Handle<Mesh> box = meshes.add(box_mesh(glm::vec3(1.0f)));
    Handle<StandardMaterial> grey = materials.add(StandardMaterial{});

    // Gives the entity all that a draw needs: a mesh, a material and an already derived pose.
    Entity spawn_drawn(glm::vec3 at) {
        return world.spawn(Mesh3d{box}, MeshMaterial3d{grey},
                           GlobalTransform::from(Transform::from_translation(at)));
    }
    RenderScene extract() {
        RenderScene scene;
        extract_scene(world, scene);
        return scene;
    }
};

TEST_F(ExtractFixture, CopiesDrawsWithTheirDerivedPoseAndSkipsIncompleteOnes) {
    spawn_drawn({1, 2, 3});
    world.spawn(Mesh3d{box}, GlobalTransform{});          // no material
    world.spawn(MeshMaterial3d{grey}, GlobalTransform{}); // no mesh
    world.spawn(Mesh3d{}, MeshMaterial3d{grey});          // a handle that names nothing
    world.spawn(Mesh3d{box}, MeshMaterial3d{grey}, Transform::from_xyz(4, 5, 6)); // not derived yet

    const RenderScene scene = extract();
    // Of the five entities just the first and the last qualify. The last has a mesh and a material
    // but was given only a Transform, and its pose must still arrive as (4, 5, 6).
    ASSERT_EQ(scene.draws.size(), 2u);
    EXPECT_EQ(scene.draws[0].mesh, box.id());
    EXPECT_EQ(scene.draws[0].material, grey.id());
    // Column 3 of the matrix holds the translation.
    EXPECT_EQ(glm::vec3(scene.draws[0].world[3]), glm::vec3(1, 2, 3));
    EXPECT_EQ(glm::vec3(scene.draws[1].world[3]), glm::vec3(4, 5, 6));
}

TEST_F(ExtractFixture, HiddenReachesDescendantsUnlessTheyAreVisible) {
    struct Case {
        Visibility parent, child;
        bool child_drawn;
    };
    const Case cases[] = {
        {Visibility::Inherited, Visibility::Inherited, true},
        {Visibility::Hidden, Visibility::Inherited, false},
        {Visibility::Hidden, Visibility::Visible, true},
        {Visibility::Visible, Visibility::Hidden, false},
        {Visibility::Inherited, Visibility::Hidden, false},
    };
    for (const Case& c : cases) {
        // A new world for each case keeps draws of earlier cases out of the count.
        World w;
        // Has no Visibility at all, so the walk up the hierarchy must cope with an ancestor
        // lacking it: the first case still expects the child to be drawn.
        const Entity grandparent = w.spawn(GlobalTransform{});
        const Entity parent = w.spawn(c.parent, GlobalTransform{});
        const Entity child = w.spawn(c.child, Mesh3d{box}, MeshMaterial3d{grey}, GlobalTransform{});
        w.add_child(grandparent, parent);
        w.add_child(parent, child);
        RenderScene scene;
        extract_scene(w, scene);
        EXPECT_EQ(scene.draws.size(), c.child_drawn ? 1u : 0u)
            << "parent " << int(c.parent) << ", child " << int(c.child);
        // The single-entity query must agree with what extraction decided.
        EXPECT_EQ(is_visible(w, child), c.child_drawn);
    }
}

TEST_F(ExtractFixture, TakesTheCameraTheLightsAndTheResources) {
    const glm::quat turn = glm::angleAxis(std::numbers::pi_v<float> / 2.0f, glm::vec3(0, 1, 0));
    Camera3d camera;
    camera.projection.fov_y = 1.0f;
    world.spawn(camera, GlobalTransform::from(Transform::from_xyz(0, 1.6f, 0)));
    DirectionalLight light;
    light.illuminance = 15000.0f;
    light.color = Color::srgb(1.0f, 0.0f, 0.0f);
    world.spawn(light, GlobalTransform::from(Transform{}.with_rotation(turn)));
    world.insert_resource(ClearColor{Color::srgb(0.2f, 0.0f, 0.2f)});

    const RenderScene scene = extract();
    ASSERT_TRUE(scene.has_camera);
    EXPECT_EQ(glm::vec3(scene.camera.world[3]), glm::vec3(0, 1.6f, 0));
    EXPECT_EQ(scene.camera.projection.fov_y, 1.0f);
    ASSERT_EQ(scene.lights.size(), 1u);
    // Forward (-Z) turned a quarter about +Y is -X.
    EXPECT_NEAR(scene.lights[0].direction.x, -1.0f, 1e-6f);
    EXPECT_NEAR(scene.lights[0].direction.z, 0.0f, 1e-6f);
    EXPECT_EQ(scene.lights[0].illuminance, 15000.0f);
    // Pure red has the same components in sRGB and in linear, 1 and 0, so this comparison does not
    // depend on the encoding.
    EXPECT_EQ(scene.lights[0].color, glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(scene.clear_color, Color::srgb(0.2f, 0.0f, 0.2f));
    // No AmbientLight resource was inserted, so the scene must fall back to the default
    // brightness.
    EXPECT_EQ(scene.ambient.brightness, AmbientLight{}.brightness);
}

TEST_F(ExtractFixture, WithoutACameraTheSceneSaysSoAndReuseStartsClean) {
    spawn_drawn({0, 0, -5});
    RenderScene scene;
    extract_scene(world, scene);
    extract_scene(world, scene);
    // A missing camera is reported by the flag alone; the draw is extracted all the same.
    EXPECT_FALSE(scene.has_camera);
    EXPECT_EQ(scene.draws.size(), 1u) << "a second extraction replaces the first";
    // Without a ClearColor resource the scene takes the default colour.
    EXPECT_EQ(scene.clear_color, ClearColor{}.color);
}

} // namespace
} // namespace engine
