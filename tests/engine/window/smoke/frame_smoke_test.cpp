// A whole frame as the main loop draws it, from a world: a camera, a lit box, a translucent pane
// and a text overlay, through extraction, the 3D passes and the UI pass, read back from the
// window. Only a working pipeline gives these colours.

#include "engine/render/components.hpp"
#include "engine/render/smoke/smoke_support.hpp"
#include "engine/transform/transform.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/frame_renderer.hpp"

#include <X11/Xlib.h>
#include <algorithm>
#include <epoxy/gl.h>
#include <glm/gtc/quaternion.hpp>
#include <numbers>

namespace engine::smoke {
namespace {

constexpr float quarter_turn = std::numbers::pi_v<float> / 2.0f;
const Rgb dark_purple{51, 0, 51};

/// The near-white pixels in the top `rows` of `image`, where only the background and the text are.
PixelBox white_pixels_in_top_rows(const Image& image, unsigned rows) {
    return pixels_where(
        image, [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; }, rows);
}

class FrameSmoke : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        if (!window) {
            return;
        }
        FrameRendererResult made = FrameRenderer::create();
        ASSERT_TRUE(made.renderer) << made.error;
        frame = std::move(made.renderer);

        auto& world_meshes = world.insert_resource(Assets<Mesh>{});
        auto& world_materials = world.insert_resource(Assets<StandardMaterial>{});
        world.insert_resource(ClearColor{Color::srgb(0.2f, 0.0f, 0.2f)});
        world.spawn(Camera3d{}, GlobalTransform::from(Transform::from_xyz(0.0f, 0.0f, 5.0f)));
        // Light along -X: of the grey box turned 45 degrees it reaches the right face only.
        DirectionalLight light;
        light.illuminance = 10000.0f;
        world.spawn(light, GlobalTransform::from(Transform{}.with_rotation(
                               glm::angleAxis(quarter_turn, glm::vec3(0, 1, 0)))));
        world.spawn(Mesh3d{world_meshes.add(box_mesh(glm::vec3(2.0f)))},
                    MeshMaterial3d{world_materials.add(
                        StandardMaterial::from_color(Color::srgb(0.6f, 0.6f, 0.6f)))},
                    GlobalTransform::from(Transform{}.with_rotation(
                        glm::angleAxis(quarter_turn / 2.0f, glm::vec3(0, 1, 0)))));
        // A blue pane in front of the right part of the box and the background beside it.
        world.spawn(Mesh3d{world_meshes.add(box_mesh({1.0f, 3.0f, 0.05f}))},
                    MeshMaterial3d{world_materials.add(
                        StandardMaterial::from_color(Color::srgba(0.1f, 0.2f, 0.9f, 0.5f)))},
                    GlobalTransform::from(Transform::from_xyz(1.1f, 0.0f, 2.0f)));
        // One line of text at the top centre of the window, over no background of its own.
        const Entity root = world.spawn(Node{.position_type = PositionType::Absolute,
                                             .width = Val::percent(100.0f),
                                             .height = Val::percent(100.0f),
                                             .flex_direction = FlexDirection::Column,
                                             .justify_content = JustifyContent::Start,
                                             .align_items = AlignItems::Center});
        world.add_child(root, world.spawn(Text{"SMOKE"}, TextFont{40.0f}, TextColor{}));
    }
    void TearDown() override {
        frame.reset();
        WindowFixture::TearDown();
    }

    Image draw_frames(int frames = 3) {
        Image image;
        for (int i = 0; i < frames; ++i) {
            (void)window->poll_events();
            image.size = window->framebuffer_size();
            frame->draw(world, image.size, 1.0f);
            if (i + 1 == frames) {
                renderer->read_pixels(image.size, image.rgba);
            }
            window->swap_buffers();
        }
        return image;
    }

    World world;
    std::unique_ptr<FrameRenderer> frame;
};

TEST_F(FrameSmoke, SceneAndOverlayShowInOneFrame) {
    const Image image = draw_frames();
    ASSERT_EQ(image.size, glm::uvec2(320, 240));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    EXPECT_TRUE(image.at_fraction(0.02f, 0.98f).near(dark_purple, 2))
        << image.at_fraction(0.02f, 0.98f);

    const Rgb lit = image.at_fraction(0.56f, 0.5f);
    const Rgb unlit = image.at_fraction(0.44f, 0.5f);
    EXPECT_GT(lit.luma(), unlit.luma() + 150) << "lit " << lit << ", unlit " << unlit;

    // The pane covers the box's right edge (about 0.68 to 0.76 of the width) and the background
    // to its right. Blending in linear light, a pixel through the pane is a * pane + (1 - a) *
    // behind: the pane's share follows from the background, and must then predict the box's.
    const Rgb box_alone = image.at_fraction(0.62f, 0.5f);
    const Rgb over_box = image.at_fraction(0.72f, 0.5f);
    const Rgb over_background = image.at_fraction(0.9f, 0.5f);
    EXPECT_FALSE(over_background.near(dark_purple, 5)) << "the pane is drawn: " << over_background;
    const float a = 0.5f;
    const int behind_background[3] = {dark_purple.r, dark_purple.g, dark_purple.b};
    const int behind_box[3] = {box_alone.r, box_alone.g, box_alone.b};
    const int through_background[3] = {over_background.r, over_background.g, over_background.b};
    const int through_box[3] = {over_box.r, over_box.g, over_box.b};
    for (int i = 0; i < 3; ++i) {
        const float pane_share =
            decode_srgb8(through_background[i]) - (1.0f - a) * decode_srgb8(behind_background[i]);
        const float expected = pane_share + (1.0f - a) * decode_srgb8(behind_box[i]);
        EXPECT_NEAR(decode_srgb8(through_box[i]), expected, 0.01f + 0.03f * expected)
            << "channel " << i << ": box " << box_alone << ", through the pane " << over_box
            << ", pane over the background " << over_background;
    }

    const PixelBox text = white_pixels_in_top_rows(image, image.size.y / 4);
    ASSERT_GT(text.count, 100) << "text pixels at the top";
    EXPECT_NEAR(static_cast<float>(text.min.x + text.max.x + 1) / 2.0f, 160.0f, 3.0f);
}

TEST_F(FrameSmoke, AResizedWindowIsDrawnAtItsNewSizeWithTheOverlayLaidOutAnew) {
    (void)draw_frames(1);
    ASSERT_NO_FATAL_FAILURE(resize_to({480u, 300u}));

    const Image image = draw_frames();
    ASSERT_EQ(image.size, glm::uvec2(480, 300));
    EXPECT_TRUE(image.at(479, 299).near(dark_purple, 2)) << image.at(479, 299);
    const PixelBox text = white_pixels_in_top_rows(image, image.size.y / 4);
    ASSERT_GT(text.count, 100);
    EXPECT_NEAR(static_cast<float>(text.min.x + text.max.x + 1) / 2.0f, 240.0f, 3.0f)
        << "the text is centred in the new width";
}

TEST_F(FrameSmoke, AMinimisedWindowDrawsNothingAndRaisesNoError) {
    (void)draw_frames(1);
    frame->draw(world, {0u, 0u}, 1.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(frame->scene_renderer().stats().draw_calls, 0u);
    // And the next full-size frame is whole again.
    EXPECT_TRUE(draw_frames(1).at_fraction(0.02f, 0.98f).near(dark_purple, 2));
}

} // namespace
} // namespace engine::smoke
