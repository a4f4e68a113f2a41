#pragma once
// What the UI pass draws in a frame, built from a layout without GL so that it can be checked
// headless: a list of quads in painter's order, each a filled rectangle or a glyph cut out of an
// atlas. Colours here are already linear, ready to be blended into an sRGB framebuffer.

#include "engine/ui/glyph_cache.hpp"
#include "engine/ui/layout.hpp"

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <vector>

namespace engine {

/// One rectangle of the UI pass, in physical pixels with the origin at the top-left, y down.
struct UiQuad {
    static constexpr std::uint32_t solid = UINT32_MAX;

    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    glm::vec2 texel_min{0.0f};   // glyph quads: the bitmap's texels in the atlas (min inclusive,
    glm::vec2 texel_max{0.0f};   // max exclusive); unused for solid quads
    glm::vec4 color{0.0f};       // linear RGB with straight (not premultiplied) alpha
    std::uint32_t atlas = solid; // GlyphCache atlas index, or `solid` for a filled rectangle
};

struct UiDrawList {
    std::vector<UiQuad> quads;          // painter's order: later quads are drawn over earlier ones
    const GlyphCache* glyphs = nullptr; // the atlases the glyph quads sample; must outlive the draw
};

/// Fills `out` with the quads of `tree` as laid out in `layout`, rasterising glyphs into `glyphs`
/// as needed. Per node in tree order (parents before children): its background, if not fully
/// transparent, then one quad per visible glyph of its text from left to right. Glyphs sit on the
/// baseline one ascent below the node's top, starting at its left edge; blank glyphs (spaces)
/// get no quad. Precondition: `layout` was computed from `tree` with glyphs.font().
void build_ui_draw_list(const UiTree& tree, const UiLayout& layout, GlyphCache& glyphs,
                        UiDrawList& out);

} // namespace engine
