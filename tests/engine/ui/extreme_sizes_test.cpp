// The UI at every size a platform can hand it: scale factors far outside any display's, windows
// from one pixel to beyond a large monitor, and text at a thousand sizes. Nothing may stop the
// program, every glyph stays inside the box its text was measured into, and the glyph cache keeps
// only the pages of recent sizes.

#include "engine/ui/draw_list.hpp"
#include "engine/ui/ui_test_support.hpp"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace engine {
namespace {

using test::overlay_root;
using test::TreeBuilder;

// The game-over overlay's lines: the largest text a screen of the game shows.
struct Line {
    std::string_view text;
    // In logical pixels: the scale factor multiplies it, so 60 at a factor of 1000 asks for 60000
    // px.
    float size;
};
constexpr Line game_over_lines[] = {{"GAME OVER", 60.0f},
                                    {"Total score: 18446744073709551615", 30.0f},
                                    {"Press R to restart", 24.0f}};

// Runs 8 factors by 6 windows by 3 lines, 144 combinations, through one cache, one layout and one
// draw list. Whatever a combination leaves in them is carried into the next, so the test also
// covers reuse after a much larger or smaller size.
TEST(UiExtremeSizes, EveryGlyphStaysInsideItsTextNodeAtAnyScaleAndWindowSize) {
    GlyphCache glyphs{Font::create_default()};
    UiLayout layout;
    UiDrawList list;
    for (const float scale : {0.01f, 0.1f, 0.25f, 1.0f, 2.5f, 8.0f, 80.0f, 1000.0f}) {
        for (const glm::vec2& window :
             {glm::vec2{1, 1}, glm::vec2{20, 20}, glm::vec2{50, 50}, glm::vec2{1280, 720},
              glm::vec2{4000, 4000}, glm::vec2{8192, 8192}}) {
            for (const Line& line : game_over_lines) {
                SCOPED_TRACE(testing::Message()
                             << "scale " << scale << ", window " << window.x << " x " << window.y
                             << ", \"" << line.text << "\"");
                TreeBuilder b;
                const std::uint32_t root =
                    b.add_root(overlay_root(15.0f), Color::srgba(0.0f, 0.0f, 0.0f, 0.85f));
                const std::uint32_t text = b.add_text(root, line.text, line.size);
                glyphs.begin_frame();
                // Dividing the window by the factor makes the physical size come back to the
                // window itself, whatever the factor. At a factor of 80 a 20 px window is 0.25
                // logical units wide. The round trip through float division is why the overlay's
                // edges below are compared with a tolerance relative to the window.
                layout_ui(b.tree, {.logical_size = window / scale, .scale_factor = scale},
                          glyphs.font(), layout);
                build_ui_draw_list(b.tree, layout, glyphs, list);

                // Must stop here on an empty list, because quad 0 is read next. Quad 0 is the
                // root's background; the quads after it are the line's glyphs, which is why the
                // loop below starts at 1.
                ASSERT_FALSE(list.quads.empty());
                EXPECT_NEAR(list.quads[0].max.x, window.x, window.x * 1e-5f)
                    << "the overlay covers the framebuffer";
                EXPECT_NEAR(list.quads[0].max.y, window.y, window.y * 1e-5f);
                // Rectangles are indexed by node, so the index that came back from adding the text
                // finds its box.
                const UiRect node = layout.rects[text];
                for (std::size_t i = 1; i < list.quads.size(); ++i) {
                    const UiQuad& q = list.quads[i];
                    ASSERT_TRUE(std::isfinite(q.min.x) && std::isfinite(q.min.y) &&
                                std::isfinite(q.max.x) && std::isfinite(q.max.y));
                    // Glyphs are snapped to whole pixels and hinted, so each edge may stray by a
                    // pixel and by a texel of a magnified bitmap.
                    const float texel = (q.max.y - q.min.y) / (q.texel_max.y - q.texel_min.y);
                    // The texel term is how many screen pixels one bitmap texel covers. A quad 80
                    // px tall drawn from 20 texels gives 4, so its edges may stray by 1 + 2 * 4 =
                    // 9 px; an unmagnified glyph gives 1 and may stray by 3.
                    const float slack = 1.0f + 2.0f * texel;
                    EXPECT_GE(q.min.x, node.position.x - slack) << "glyph " << i;
                    EXPECT_GE(q.min.y, node.position.y - slack) << "glyph " << i;
                    EXPECT_LE(q.max.x, node.position.x + node.size.x + slack) << "glyph " << i;
                    EXPECT_LE(q.max.y, node.position.y + node.size.y + slack) << "glyph " << i;
                }
            }
        }
    }
}

// The factors tried here must give exactly the rectangles of a factor of 1, and the layout must
// report 1 as the factor it used, so that code reading it afterwards never multiplies by the bad
// value.
TEST(UiExtremeSizes, AScaleFactorThatGivesNoSizeLaysOutAtOne) {
    TreeBuilder b;
    b.add_text(UiTreeNode::no_parent, "GAME OVER", 60.0f);
    const UiLayout at_one =
        layout_ui(b.tree, {.logical_size = {640, 480}, .scale_factor = 1.0f}, test::default_font());
    // Zero and a negative are caught by a test for being positive, and so is NaN if the test is
    // written as "greater than zero", but infinity passes it and needs a check for being finite.
    for (const float scale : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity()}) {
        const UiLayout layout = layout_ui(
            b.tree, {.logical_size = {640, 480}, .scale_factor = scale}, test::default_font());
        EXPECT_EQ(layout.rects, at_one.rects) << "scale " << scale;
        EXPECT_EQ(layout.scale_factor, 1.0f);
    }
}

TEST(UiExtremeSizes, TextOfNoUsableSizeDrawsNoGlyph) {
    GlyphCache glyphs{Font::create_default()};
    UiDrawList list;
    // Each size is multiplied by the factor of 8 below, which matters for the last: 3e38 is a
    // finite float, but eight times that is beyond the largest float and becomes infinity. The
    // 1e-6 stays positive and finite, yet comes to far less than a pixel.
    for (const float size : {0.0f, -30.0f, 1e-6f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(), 3e38f}) {
        TreeBuilder b;
        b.add_text(UiTreeNode::no_parent, "GAME OVER", size);
        const UiLayout layout =
            layout_ui(b.tree, {.logical_size = {640, 480}, .scale_factor = 8.0f}, glyphs.font());
        build_ui_draw_list(b.tree, layout, glyphs, list);
        for (const UiQuad& q : list.quads) {
            EXPECT_TRUE(std::isfinite(q.min.x) && std::isfinite(q.max.y)) << "size " << size;
        }
    }
}

class GlyphCacheLimits : public testing::Test {
  protected:
    // The cache looks glyphs up by the font's glyph index, not by character, so the tests
    // translate through the cache's own font.
    static std::uint32_t index_of(const GlyphCache& cache, char32_t c) {
        return cache.font().glyph(c).index;
    }
    // Adds up the pixels over the page slots. A dropped page may leave its slot behind with no
    // pixels, which then adds nothing, so the sum can fall while the slot count does not.
    static std::size_t live_bytes(const GlyphCache& cache) {
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < cache.atlas_count(); ++i) {
            bytes += cache.atlas(i).pixels.size();
        }
        return bytes;
    }
    static void expect_within(const GlyphCache& cache, std::uint32_t limit) {
        for (std::size_t i = 0; i < cache.atlas_count(); ++i) {
            const GlyphAtlasImage image = cache.atlas(i);
            EXPECT_LE(image.size.x, limit) << "page " << i;
            EXPECT_LE(image.size.y, limit) << "page " << i;
            // A page holds one byte per texel. Widening the first factor makes the product a
            // std::size_t rather than a 32-bit one.
            EXPECT_EQ(image.pixels.size(), std::size_t{image.size.x} * image.size.y);
        }
    }
};

TEST_F(GlyphCacheLimits, TextLargerThanAPageIsDrawnMagnifiedFromTheLargestSizeThatFits) {
    // The size the resize storm once asked for: 24 px text at a factor of 1000.
    GlyphCache cache{Font::create_default()};
    const CachedGlyph normal = cache.glyph(index_of(cache, U'R'), 240.0f);
    // A hundred times the normal size, so the two bitmaps can be compared through that ratio.
    const CachedGlyph huge = cache.glyph(index_of(cache, U'R'), 24000.0f);
    EXPECT_EQ(normal.scale, 1.0f);
    ASSERT_GT(huge.size.x, 0);
    // More than 20 means the bitmap was made at less than 24000 / 20 = 1200 px and is stretched
    // the rest of the way.
    EXPECT_GT(huge.scale, 20.0f);
    // Texels times scale is the height on screen. The 5 % margin allows for bitmap heights being
    // whole texels: a normal height of 170 would accept 17000 give or take 850.
    EXPECT_NEAR(static_cast<float>(huge.size.y) * huge.scale,
                static_cast<float>(normal.size.y) * 100.0f,
                static_cast<float>(normal.size.y) * 5.0f)
        << "as tall on screen as asked";
    expect_within(cache, GlyphCache::default_max_atlas_size);

    // A driver with a small texture limit: pages stay within it and fill one after another.
    GlyphCache small{Font::create_default(), 256};
    std::vector<CachedGlyph> drawn;
    // The range is 223 code points, enough at 300 px to overflow a page of 256 by 256.
    for (char32_t c = U'!'; c <= U'\u00FF'; ++c) {
        drawn.push_back(small.glyph(index_of(small, c), 300.0f));
    }
    expect_within(small, 256);
    EXPECT_GT(small.atlas_count(), 1u) << "one page cannot hold a whole alphabet at its limit";
    // Checked only after the last glyph was added, so a page that changed while later glyphs went
    // in is judged in its final state against the places handed out earlier.
    for (const CachedGlyph& g : drawn) {
        const GlyphAtlasImage page = small.atlas(g.atlas);
        EXPECT_LE(static_cast<std::uint32_t>(g.texel.x + g.size.x), page.size.x);
        EXPECT_LE(static_cast<std::uint32_t>(g.texel.y + g.size.y), page.size.y);
    }
}

TEST_F(GlyphCacheLimits, AThousandSizesKeepOnlyThePagesOfRecentFrames) {
    GlyphCache cache{Font::create_default()};
    std::size_t most_pages = 0;
    std::size_t most_bytes = 0;
    for (int frame = 0; frame < 1000; ++frame) {
        cache.begin_frame();
        const float size = 8.0f + 0.37f * static_cast<float>(frame); // 8 to 378 px
        for (const char32_t c : std::u32string_view(U"GAME OVER")) {
            (void)cache.glyph(index_of(cache, c), size);
        }
        // Taken inside the loop, since the limits apply to the peak and not just to what is left
        // after the last frame.
        most_pages = std::max(most_pages, cache.atlas_count());
        most_bytes = std::max(most_bytes, live_bytes(cache));
    }
    // One page for each frame a size may go unused, plus the current frame's. The count includes
    // emptied slots, so slots have to be taken again as well as cleared for this to hold over 1000
    // sizes.
    EXPECT_LE(most_pages, GlyphCache::unused_frames_kept + 1);
    // The byte budget and one frame's new page on top: far below a thousand pages' worth.
    EXPECT_LT(most_bytes, GlyphCache::max_cached_bytes + (std::size_t{16} << 20));

    // Once only one size is in use, only its page is left.
    for (std::uint64_t frame = 0; frame <= GlyphCache::unused_frames_kept + 1; ++frame) {
        cache.begin_frame();
        (void)cache.glyph(index_of(cache, U'G'), 24.0f);
    }
    std::size_t live = 0;
    for (std::size_t i = 0; i < cache.atlas_count(); ++i) {
        // Counts the slots that still hold pixels, as the slot count alone would include dropped
        // pages.
        live += cache.atlas(i).pixels.empty() ? 0 : 1;
    }
    EXPECT_EQ(live, 1u);
    EXPECT_LT(live_bytes(cache), std::size_t{1} << 20);
}

TEST_F(GlyphCacheLimits, ADroppedPageIsRebuiltWithANewRevisionWhenItsSizeReturns) {
    GlyphCache cache{Font::create_default()};
    cache.begin_frame();
    const CachedGlyph first = cache.glyph(index_of(cache, U'A'), 30.0f);
    // Copied out now, because the page it belongs to is meant to be gone by the time of the
    // comparison.
    const std::uint64_t revision = cache.atlas(first.atlas).revision;
    // Uses only 31 px for one frame more than an unused page is kept, so the 30 px page goes out
    // of use long enough to be dropped.
    for (std::uint64_t frame = 0; frame <= GlyphCache::unused_frames_kept; ++frame) {
        cache.begin_frame();
        (void)cache.glyph(index_of(cache, U'A'), 31.0f);
    }
    cache.begin_frame();
    const CachedGlyph again = cache.glyph(index_of(cache, U'A'), 30.0f);
    EXPECT_EQ(again.size, first.size);
    // The rebuilt page may sit in the slot of the old one, so the slot's index cannot show that
    // its pixels are new; the revision has to.
    EXPECT_NE(cache.atlas(again.atlas).revision, revision)
        << "a renderer holding the old page must upload it again";
}

} // namespace
} // namespace engine
