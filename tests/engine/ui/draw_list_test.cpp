// The UI draw list: painter's order, linear colours, glyph quads and their atlas texels.

#include "engine/ui/draw_list.hpp"
#include "engine/ui/ui_test_support.hpp"

#include <algorithm>
#include <glm/common.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace engine {
namespace {

using test::overlay_root;
using test::TreeBuilder;

// Counts bytes, not characters, so it matches the quad count only for text whose characters take
// one byte each.
std::size_t visible_glyphs(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return c != ' '; }));
}

// The cache, layout and list outlive each build, so a test can build twice and see what is reused.
// Anything needed from an earlier build has to be copied out before the next one.
class DrawListTest : public testing::Test {
  protected:
    GlyphCache glyphs{Font::create_default()};
    UiLayout layout;
    UiDrawList list;

    // Layout has to run first because the draw list is built from its rectangles. Both steps use
    // the cache's font, so measured and drawn glyphs agree.
    void build(const UiTree& tree, UiViewport viewport = {.logical_size = {1280, 720}}) {
        layout_ui(tree, viewport, glyphs.font(), layout);
        build_ui_draw_list(tree, layout, glyphs, list);
    }
};

TEST_F(DrawListTest, OverlayDrawsTheBackgroundFirstThenEachLineInOrder) {
    const std::vector<std::string> lines = {"Well done!", "Level score: 4500", "Total: 9000"};
    TreeBuilder b;
    const std::uint32_t root =
        b.add_root(overlay_root(15.0f), Color::srgba(0.0f, 0.0f, 0.0f, 0.85f));
    b.add_text(root, lines[0], 60.0f, Color::srgb(1.0f, 0.0f, 0.0f));
    b.add_text(root, lines[1], 30.0f);
    b.add_text(root, lines[2], 30.0f, Color::srgb(0.5f, 0.5f, 0.5f));
    build(b.tree);

    EXPECT_EQ(list.glyphs, &glyphs);
    // One quad for the background, then 9, 15 and 10 glyphs for the three lines, spaces left out:
    // 35 in all.
    std::size_t expected = 1;
    for (const std::string& line : lines) {
        expected += visible_glyphs(line);
    }
    ASSERT_EQ(list.quads.size(), expected);

    const UiQuad& background = list.quads[0];
    EXPECT_EQ(background.atlas, UiQuad::solid);
    EXPECT_EQ(background.min, glm::vec2(0, 0));
    EXPECT_EQ(background.max, glm::vec2(1280, 720));
    EXPECT_EQ(background.color, glm::vec4(0.0f, 0.0f, 0.0f, 0.85f));

    // sRGB 0.5 is 0.2140 in linear light; red and white are the same in both.
    const glm::vec4 line_colors[] = {{1, 0, 0, 1}, {1, 1, 1, 1}, {0.21404f, 0.21404f, 0.21404f, 1}};
    // q runs on across the lines and is not reset, so a quad emitted out of line order is compared
    // with the wrong colour and rectangle.
    std::size_t q = 1;
    float previous_bottom = 0.0f;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        SCOPED_TRACE(lines[l]);
        // Rectangles share the indices of the tree's nodes, and the texts were added straight
        // after the root, so line l is at root + 1 + l.
        const UiRect& rect = layout.rects[root + 1 + l];
        float previous_x = -1.0f;
        for (std::size_t g = 0; g < visible_glyphs(lines[l]); ++g, ++q) {
            const UiQuad& quad = list.quads[q];
            EXPECT_NE(quad.atlas, UiQuad::solid);
            for (int c = 0; c < 4; ++c) {
                EXPECT_NEAR(quad.color[c], line_colors[l][c], 1e-4f);
            }
            EXPECT_GT(quad.min.x, previous_x) << "left to right";
            previous_x = quad.min.x;
            // Latin text without descenders beyond the font's stays inside its line box, give or
            // take the pixel that snapping and hinting may add.
            EXPECT_GE(quad.min.x, rect.position.x - 2.0f);
            EXPECT_LE(quad.max.x, rect.position.x + rect.size.x + 2.0f);
            EXPECT_GE(quad.min.y, rect.position.y - 1.0f);
            EXPECT_LE(quad.max.y, rect.position.y + rect.size.y + 1.0f);
            EXPECT_GE(quad.min.y, previous_bottom - 1.0f) << "below the line above";
        }
        previous_bottom = rect.position.y + rect.size.y;
    }
}

TEST_F(DrawListTest, SpacesMakeNoQuadButAdvanceThePen) {
    struct Case {
        const char* text;
        std::size_t quads;
    };
    // Leading, trailing and repeated spaces are covered, as is empty text: "  AB  " still gives
    // just 2 quads.
    for (const Case& c : {Case{"", 0}, Case{" ", 0}, Case{"   ", 0}, Case{"A", 1}, Case{"A B", 2},
                          Case{"  AB  ", 2}}) {
        TreeBuilder b;
        b.add(UiTreeNode::no_parent, Node{}, UiText{c.text, 30.0f});
        build(b.tree);
        EXPECT_EQ(list.quads.size(), c.quads) << '"' << c.text << '"';
    }

    TreeBuilder spaced;
    spaced.add(UiTreeNode::no_parent, Node{}, UiText{"A B", 30.0f});
    build(spaced.tree);
    // Copied now because the next build overwrites the list. Index 1 is the B in both texts, since
    // the space has no quad of its own.
    const float b_after_space = list.quads[1].min.x;
    TreeBuilder joined;
    joined.add(UiTreeNode::no_parent, Node{}, UiText{"AB", 30.0f});
    build(joined.tree);
    const float space = glyphs.font().to_pixels(glyphs.font().glyph(U' ').advance, 30.0f);
    // The two B positions differ by the space's advance alone. The one pixel of slack covers
    // snapping to whole pixels.
    EXPECT_NEAR(b_after_space - list.quads[1].min.x, space, 1.0f);
}

TEST_F(DrawListTest, GlyphQuadsMapTexelsOneToOneOntoInkedAtlasPixels) {
    TreeBuilder b;
    // The two escaped bytes are the UTF-8 form of a single accented e, so these five bytes make
    // four glyphs.
    b.add(UiTreeNode::no_parent, Node{}, UiText{"Hg\xC3\xA9!", 40.0f});
    build(b.tree);
    ASSERT_EQ(list.quads.size(), 4u);
    for (const UiQuad& quad : list.quads) {
        // Equal sizes on screen and in the atlas mean one texel per pixel, so the glyph is not
        // stretched.
        EXPECT_EQ(quad.max - quad.min, quad.texel_max - quad.texel_min);
        EXPECT_EQ(quad.min, glm::round(quad.min)) << "snapped to whole pixels";
        const GlyphAtlasImage image = glyphs.atlas(quad.atlas);
        // These are fatal checks because the loops below use the texel bounds to index the atlas
        // pixels.
        ASSERT_LE(quad.texel_max.x, static_cast<float>(image.size.x));
        ASSERT_LE(quad.texel_max.y, static_cast<float>(image.size.y));
        // Keeps the strongest coverage found in the glyph's rectangle. A rectangle pointing at an
        // empty part of the atlas would leave it at 0.
        int ink = 0;
        for (auto y = static_cast<std::size_t>(quad.texel_min.y); y < quad.texel_max.y; ++y) {
            for (auto x = static_cast<std::size_t>(quad.texel_min.x); x < quad.texel_max.x; ++x) {
                ink = std::max<int>(ink, image.pixels[y * image.size.x + x]);
            }
        }
        EXPECT_GT(ink, 128);
    }
    // One baseline: H stands on it, g hangs below it.
    EXPECT_EQ(list.quads[0].max.y, list.quads[3].max.y) << "H and ! end on the baseline";
    EXPECT_GT(list.quads[1].max.y, list.quads[0].max.y);
}

TEST_F(DrawListTest, PaintsParentsBeforeChildrenAndSiblingsInOrder) {
    // Four different reds let a quad's colour tell which node it came from.
    const Color a = Color::srgb(0.1f, 0.0f, 0.0f), b_color = Color::srgb(0.2f, 0.0f, 0.0f),
                c = Color::srgb(0.3f, 0.0f, 0.0f), d = Color::srgb(0.4f, 0.0f, 0.0f);
    TreeBuilder b;
    const std::uint32_t root = b.add_root({.width = Val::px(300), .height = Val::px(300)}, a);
    const std::uint32_t first = b.add(root, Node{}, UiText{"x", 20.0f}, b_color);
    b.add(first, {.width = Val::px(5), .height = Val::px(5)}, {}, c);
    b.add(root, {.width = Val::px(5), .height = Val::px(5)}, {}, d);
    b.add(root, {.width = Val::px(5), .height = Val::px(5)}, {},
          Color::srgba(1.0f, 1.0f, 1.0f, 0.0f)); // fully transparent: nothing to draw
    // No background and no text, so this node adds no quad either.
    b.add(root, {.width = Val::px(5), .height = Val::px(5)});
    build(b.tree);

    // In order: the root's background, the first child's background, its glyph x, its own child,
    // then the root's second child. The last two nodes add nothing.
    ASSERT_EQ(list.quads.size(), 5u);
    EXPECT_EQ(list.quads[0].color, a.to_linear());
    EXPECT_EQ(list.quads[1].color, b_color.to_linear());
    EXPECT_NE(list.quads[2].atlas, UiQuad::solid) << "the node's own text before its children";
    EXPECT_EQ(list.quads[3].color, c.to_linear());
    EXPECT_EQ(list.quads[4].color, d.to_linear());
}

TEST_F(DrawListTest, ScaleFactorRasterisesTextAtThePhysicalSize) {
    TreeBuilder b;
    b.add(UiTreeNode::no_parent, Node{}, UiText{"H", 30.0f});
    build(b.tree, {.logical_size = {640, 360}, .scale_factor = 1.0f});
    const glm::vec2 at_one = list.quads.at(0).max - list.quads.at(0).min;
    // 30 logical pixels at a scale factor of 2 are 120 / 2 = 60 physical ones, so the glyph's quad
    // should be about twice as tall. The ratio has slack because glyph sizes are whole pixels.
    build(b.tree, {.logical_size = {640, 360}, .scale_factor = 2.0f});
    const glm::vec2 at_two = list.quads.at(0).max - list.quads.at(0).min;
    EXPECT_NEAR(at_two.y / at_one.y, 2.0f, 0.1f);
    // The cache is kept between the builds, so atlas 0 still belongs to the first size.
    EXPECT_NE(list.quads[0].atlas, 0u) << "a second atlas for the second pixel size";
}

TEST_F(DrawListTest, RebuildingTheSameFrameReusesStorageAndCachedGlyphs) {
    TreeBuilder b;
    const std::uint32_t root =
        b.add_root(overlay_root(15.0f), Color::srgba(0.0f, 0.0f, 0.0f, 0.85f));
    b.add_text(root, "Hello there", 40.0f);
    b.add_text(root, "General", 25.0f);
    build(b.tree);
    // The quads are copied by value to compare contents, while the raw pointers below are kept
    // only to compare addresses: an unchanged address means the vectors did not reallocate.
    const std::vector<UiQuad> first = list.quads;
    const UiQuad* quads = list.quads.data();
    const UiRect* rects = layout.rects.data();
    // A revision that stays the same across the second build shows that its glyphs came from the
    // cache.
    std::vector<std::uint64_t> revisions;
    for (std::size_t i = 0; i < glyphs.atlas_count(); ++i) {
        revisions.push_back(glyphs.atlas(i).revision);
    }

    build(b.tree);
    EXPECT_EQ(list.quads.data(), quads);
    EXPECT_EQ(layout.rects.data(), rects);
    ASSERT_EQ(list.quads.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(list.quads[i].min, first[i].min);
        EXPECT_EQ(list.quads[i].texel_min, first[i].texel_min);
    }
    for (std::size_t i = 0; i < glyphs.atlas_count(); ++i) {
        EXPECT_EQ(glyphs.atlas(i).revision, revisions[i]) << "nothing rasterised again";
    }
}

} // namespace
} // namespace engine
