#pragma once
// Rasterised glyphs packed into 8-bit coverage atlases, one or more pages per pixel size, filled on
// first use. A page that no frame has used for a while is dropped, so text drawn at ever new sizes
// (a window dragged across displays, a scale that keeps changing) keeps only the pages of recent
// sizes. CPU-side only: the UI renderer uploads a page when its revision changes, so everything
// here runs headless.
//
// No size is refused. A page never grows beyond the atlas limit the cache was made with (the GPU's
// texture limit); text larger than a page can hold is rasterised at the largest size that fits and
// drawn magnified to the size asked for, so it keeps its place and stays readable.

#include "engine/ui/font.hpp"

#include <cstddef>
#include <cstdint>
#include <glm/vec2.hpp>
#include <span>
#include <unordered_map>
#include <vector>

namespace engine {

/// Where a glyph's bitmap sits in its atlas and how it is placed against the pen. The bitmap is
/// `size` texels; on screen every texel covers `scale` pixels, `bearing` included.
struct CachedGlyph {
    std::uint32_t atlas = 0; // index of the atlas page
    glm::ivec2 texel{0};     // top-left texel of the bitmap in the atlas
    glm::ivec2 size{0};      // bitmap size in texels; zero for a blank glyph (no quad to draw)
    glm::ivec2 bearing{0};   // pen on the baseline to the bitmap's top-left, texels: x right, y up
    float scale = 1.0f;      // screen pixels per texel: 1 unless the size asked for was too large
};

/// An atlas page's pixels as they stand now. A dropped page is 0 x 0 with no pixels.
struct GlyphAtlasImage {
    glm::uvec2 size{0}; // texels; the width is fixed, the height doubles as it fills
    std::span<const std::uint8_t> pixels; // size.x * size.y coverage bytes, rows top down
    std::uint64_t revision = 0; // changes whenever a pixel or the size changes, never repeats
};

class GlyphCache {
  public:
    /// Pages are never wider or taller than the GPU's texture size limit (1024 at the least).
    static constexpr std::uint32_t default_max_atlas_size = 4096;
    /// A page that this many frames in a row did not use is dropped.
    static constexpr std::uint64_t unused_frames_kept = 60;
    /// Beyond this many bytes of pages, the least recently used ones are dropped at the start of
    /// a frame even if they are younger.
    static constexpr std::size_t max_cached_bytes = std::size_t{64} << 20;

    explicit GlyphCache(Font font, std::uint32_t max_atlas_size = default_max_atlas_size);

    [[nodiscard]] const Font& font() const { return font_; }

    /// The glyph at the given em size in pixels, rasterised and packed on first use. A size that
    /// is not a positive finite number, or too small to cover a pixel, gives a blank glyph.
    [[nodiscard]] CachedGlyph glyph(std::uint32_t glyph_index, float pixel_size);

    /// Starts a frame: drops the pages that the last `unused_frames_kept` frames did not use, and
    /// the least recently used ones while the pages hold more than `max_cached_bytes`.
    /// Glyphs handed out before this call may name dropped pages; those of the frame after it
    /// stay valid until the next call.
    void begin_frame();

    /// Page slots, dropped ones included (their index is reused by a later page).
    [[nodiscard]] std::size_t atlas_count() const { return pages_.size(); }
    /// Precondition: atlas < atlas_count().
    [[nodiscard]] GlyphAtlasImage atlas(std::size_t atlas) const;

  private:
    struct Page {
        std::int64_t size_key = 0; // em size in 1/64 pixels: sizes that round alike share a page
        bool live = false;
        glm::uvec2 size{0};
        std::vector<std::uint8_t> pixels;
        glm::uvec2 cursor{0}; // next free texel on the current shelf
        std::uint32_t shelf_height = 0;
        std::uint64_t revision = 0;
        std::uint64_t last_used = 0;                           // frame number
        std::unordered_map<std::uint32_t, CachedGlyph> glyphs; // by glyph index
    };

    std::uint32_t open_page(std::int64_t size_key, std::uint32_t min_width);
    // Where a bitmap of `size` texels would go on `page`, growing the page's height within the
    // limit; false if it cannot take it.
    bool make_room(Page& page, glm::uvec2 size) const;
    CachedGlyph pack(std::uint32_t glyph_index, std::int64_t size_key);

    Font font_;
    std::uint32_t max_atlas_size_;
    std::vector<Page> pages_;
    std::uint64_t frame_ = 0;
    std::uint64_t next_revision_ = 1;
};

} // namespace engine
