// The UI pass on a real GL context (Mesa under Xvfb): an overlay drawn over the 3D pass's frame
// dims it in linear light, its text shows where the layout put it, and the GL state that the 3D
// pass relies on is left as it was.

#include "engine/render/render_scene.hpp"
#include "engine/render/smoke/smoke_support.hpp"
#include "engine/ui/draw_list.hpp"
#include "engine/ui/layout.hpp"
#include "engine/ui/ui_renderer.hpp"
#include "engine/ui/ui_test_support.hpp"

#include <algorithm>
#include <cmath>
#include <epoxy/gl.h>
#include <optional>

namespace engine::smoke {
namespace {

// Black at alpha 0.85 over the clear colour keeps 15 % of its linear light: 15 on screen, where
// blending the sRGB values instead would give 8.
int encode(float linear) {
    const float c =
        linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
    return static_cast<int>(std::lround(c * 255.0f));
}

int dimmed_clear() {
    return encode(0.15f * decode_srgb8(51));
}

class UiSmoke : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        if (!window) {
            return;
        }
        UiRendererResult r = UiRenderer::create();
        ASSERT_TRUE(r.renderer) << r.error;
        ui = std::move(r.renderer);
        scene.clear_color = Color::srgb(0.2f, 0.0f, 0.2f); // (51, 0, 51) on screen
    }
    void TearDown() override {
        ui.reset();
        WindowFixture::TearDown();
    }

    /// An overlay root over the whole window, with its lines added by the caller.
    std::uint32_t add_overlay() {
        tree.nodes.push_back({.node = test::overlay_root(15.0f),
                              .background = Color::srgba(0.0f, 0.0f, 0.0f, 0.85f)});
        return static_cast<std::uint32_t>(tree.nodes.size() - 1);
    }
    void add_line(std::uint32_t root, std::string_view text, float size, Color color) {
        tree.nodes.push_back({.parent = root, .text = UiText{text, size, color}});
    }

    /// Draws a few frames of the 3D pass, then the UI over it if asked, and reads the last back.
    Image draw_frames(bool with_ui, int frames = 3) {
        Image image;
        for (int i = 0; i < frames; ++i) {
            (void)window->poll_events();
            image.size = window->framebuffer_size();
            renderer->render(scene, image.size);
            if (with_ui) {
                const glm::vec2 logical{window->size()};
                const float scale =
                    logical.x > 0.0f ? static_cast<float>(image.size.x) / logical.x : 1.0f;
                layout_ui(tree, {.logical_size = logical, .scale_factor = scale}, glyphs.font(),
                          layout);
                build_ui_draw_list(tree, layout, glyphs, list);
                ui->draw(list, image.size);
            }
            if (i + 1 == frames) {
                renderer->read_pixels(image.size, image.rgba);
            }
            window->swap_buffers();
        }
        return image;
    }

    RenderScene scene;
    std::unique_ptr<UiRenderer> ui;
    GlyphCache glyphs{Font::create_default()};
    UiTree tree;
    UiLayout layout;
    UiDrawList list;
};

TEST_F(UiSmoke, TranslucentBackgroundDimsTheSceneInLinearLight) {
    add_overlay();
    const Image image = draw_frames(true);
    const int expected = dimmed_clear();
    ASSERT_EQ(expected, 15);
    for (const auto& [fx, fy] : {std::pair{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {0.1f, 0.9f}}) {
        const Rgb c = image.at_fraction(fx, fy);
        EXPECT_TRUE(c.near({expected, 0, expected}, 2)) << c << " at " << fx << ", " << fy;
    }
}

TEST_F(UiSmoke, TextShowsCentredInItsColourOverTheBackground) {
    const std::uint32_t root = add_overlay();
    add_line(root, "HELLO", 60.0f, Color::white());
    add_line(root, "red line", 30.0f, Color::srgb(1.0f, 0.0f, 0.0f));
    const Image image = draw_frames(true);

    const PixelBox white =
        pixels_where(image, [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; });
    const PixelBox red =
        pixels_where(image, [](Rgb c) { return c.r > 200 && c.g < 40 && c.b < 60; });
    ASSERT_GT(white.count, 200) << "the white line is drawn";
    ASSERT_GT(red.count, 50) << "the red line is drawn";
    const float center = static_cast<float>(image.size.x) / 2.0f;
    EXPECT_NEAR(static_cast<float>(white.min.x + white.max.x + 1) / 2.0f, center, 3.0f);
    EXPECT_NEAR(static_cast<float>(red.min.x + red.max.x + 1) / 2.0f, center, 3.0f);
    EXPECT_LT(white.max.y, red.min.y) << "the lines in child order, top down";

    const UiRect& first = layout.rects[root + 1];
    EXPECT_GE(white.min.y, static_cast<int>(first.position.y));
    EXPECT_LE(white.max.y, static_cast<int>(first.position.y + first.size.y));
    EXPECT_EQ(pixels_where(image, [](Rgb c) { return c.luma() == 765; }).count > 0, true)
        << "full coverage gives pure white";
    EXPECT_TRUE(image.at_fraction(0.02f, 0.02f).near({dimmed_clear(), 0, dimmed_clear()}, 2))
        << "background around it";
}

TEST_F(UiSmoke, LeavesDepthTestAndBlendingAsItFoundThem) {
    const std::uint32_t root = add_overlay();
    add_line(root, "state", 20.0f, Color::white());
    (void)draw_frames(false, 1);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    layout_ui(tree, {.logical_size = glm::vec2(window->size())}, glyphs.font(), layout);
    build_ui_draw_list(tree, layout, glyphs, list);
    ui->draw(list, window->framebuffer_size());
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE);
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GL_TRUE);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDisable(GL_CULL_FACE);

    // And the 3D pass draws as before once the UI is gone.
    const Image after = draw_frames(false);
    EXPECT_TRUE(after.at_fraction(0.5f, 0.5f).near({51, 0, 51}, 2))
        << after.at_fraction(0.5f, 0.5f);
}

TEST_F(UiSmoke, TextAtEverNewSizesAndAboveTheAtlasLimitKeepsDrawing) {
    const std::uint32_t root = add_overlay();
    add_line(root, "GAME OVER", 60.0f, Color::white());
    const auto draw_at = [&](float scale) {
        (void)window->poll_events();
        const glm::uvec2 size = window->framebuffer_size();
        renderer->render(scene, size);
        glyphs.begin_frame();
        layout_ui(tree, {.logical_size = glm::vec2(size) / scale, .scale_factor = scale},
                  glyphs.font(), layout);
        build_ui_draw_list(tree, layout, glyphs, list);
        ui->draw(list, size);
    };
    // A new size every frame, long enough for the first pages to be dropped and their slots
    // taken again, and sizes far above what one page holds.
    for (int frame = 0; frame < 2 * static_cast<int>(GlyphCache::unused_frames_kept); ++frame) {
        draw_at(frame % 10 == 0 ? 400.0f : 0.3f + 0.01f * static_cast<float>(frame));
        window->swap_buffers();
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    draw_at(1.0f);
    Image image;
    image.size = window->framebuffer_size();
    renderer->read_pixels(image.size, image.rgba);
    window->swap_buffers();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const PixelBox white =
        pixels_where(image, [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; });
    EXPECT_GT(white.count, 200) << "the line shows from a page made after others were dropped";
}

TEST_F(UiSmoke, AMinimisedFramebufferDrawsNothing) {
    add_overlay();
    (void)draw_frames(false, 1);
    layout_ui(tree, {.logical_size = {0, 0}}, glyphs.font(), layout);
    build_ui_draw_list(tree, layout, glyphs, list);
    ui->draw(list, {0, 0});
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
} // namespace engine::smoke
