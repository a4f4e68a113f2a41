#pragma once
// Rasterised glyphs packed into 8-bit coverage atlases, one atlas per pixel size, filled on first
// use and kept for the life of the cache. CPU-side only: the UI renderer uploads an atlas when its
// revision changes, so everything here runs headless.

#include "engine/ui/font.hpp"

#include <cstddef>
#include <cstdint>
#include <glm/vec2.hpp>
#include <span>
#include <unordered_map>
#include <vector>

namespace engine {

/// Where a glyph's bitmap sits in its atlas and how it is placed against the pen.
struct CachedGlyph {
    std::uint32_t atlas = 0; // index of the atlas (one per pixel size)
    glm::ivec2 texel{0};     // top-left texel of the bitmap in the atlas
    glm::ivec2 size{0};      // bitmap size in pixels; zero for a blank glyph (no quad to draw)
    glm::ivec2 bearing{0};   // pen on the baseline to the bitmap's top-left: x right, y up
};

/// An atlas's pixels as they stand now.
struct GlyphAtlasImage {
    glm::uvec2 size{0}; // texels; the width is fixed, the height doubles as it fills
    std::span<const std::uint8_t> pixels; // size.x * size.y coverage bytes, rows top down
    std::uint64_t revision = 0;           // changes whenever a pixel or the size changes
};

class GlyphCache {
  public:
    explicit GlyphCache(Font font);

    [[nodiscard]] const Font& font() const { return font_; }

    /// The glyph at the given em size in pixels, rasterised and packed on first use.
    /// Precondition: pixel_size > 0.
    [[nodiscard]] CachedGlyph glyph(std::uint32_t glyph_index, float pixel_size);

    [[nodiscard]] std::size_t atlas_count() const { return atlases_.size(); }
    /// Precondition: atlas < atlas_count().
    [[nodiscard]] GlyphAtlasImage atlas(std::size_t atlas) const;

  private:
    struct Atlas {
        std::int64_t size_key = 0; // em size in 1/64 pixels: sizes that round alike share an atlas
        glm::uvec2 size{0};
        std::vector<std::uint8_t> pixels;
        glm::uvec2 cursor{0}; // next free texel on the current shelf
        std::uint32_t shelf_height = 0;
        std::uint64_t revision = 0;
        std::unordered_map<std::uint32_t, CachedGlyph> glyphs; // by glyph index
    };

    std::uint32_t atlas_for(std::int64_t size_key);

    Font font_;
    std::vector<Atlas> atlases_;
};

} // namespace engine
