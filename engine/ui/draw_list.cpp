#include "engine/ui/draw_list.hpp"

#include "engine/core/check.hpp"
#include "engine/ui/utf8.hpp"

#include <cmath>

namespace engine {

void build_ui_draw_list(const UiTree& tree, const UiLayout& layout, GlyphCache& glyphs,
                        UiDrawList& out) {
    ENGINE_CHECK(layout.rects.size() == tree.nodes.size(), "the layout is not of this UI tree");
    out.quads.clear();
    out.glyphs = &glyphs;
    const Font& font = glyphs.font();

    for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
        const UiTreeNode& node = tree.nodes[i];
        const UiRect& rect = layout.rects[i];
        if (node.background && node.background->a > 0.0f) {
            out.quads.push_back({.min = rect.position,
                                 .max = rect.position + rect.size,
                                 .color = node.background->to_linear()});
        }
        if (!node.text || !(node.text->font_size > 0.0f)) {
            continue;
        }
        const UiText& text = *node.text;
        const float pixel_size = text.font_size * layout.scale_factor;
        const glm::vec4 color = text.color.to_linear();
        // Glyphs are snapped to whole pixels so that atlas texels map one to one onto the screen;
        // the pen itself advances unrounded, so the line is as wide as measured.
        const float baseline = std::round(rect.position.y + font.ascent(pixel_size));
        std::int32_t pen = 0; // font units from the left edge
        for (std::size_t pos = 0; pos < text.value.size();) {
            const FontGlyph glyph = font.glyph(decode_utf8(text.value, pos));
            const CachedGlyph cached = glyphs.glyph(glyph.index, pixel_size);
            if (cached.size.x > 0 && cached.size.y > 0) {
                // A glyph rasterised smaller than asked covers `scale` pixels a texel.
                const float x = std::round(rect.position.x + font.to_pixels(pen, pixel_size)) +
                                static_cast<float>(cached.bearing.x) * cached.scale;
                const float y = baseline - static_cast<float>(cached.bearing.y) * cached.scale;
                const glm::vec2 size = glm::vec2{cached.size} * cached.scale;
                const glm::vec2 texel{cached.texel};
                out.quads.push_back({.min = {x, y},
                                     .max = glm::vec2{x, y} + size,
                                     .texel_min = texel,
                                     .texel_max = texel + glm::vec2{cached.size},
                                     .color = color,
                                     .atlas = cached.atlas});
            }
            pen += glyph.advance;
        }
    }
}

} // namespace engine
