#include "engine/ui/glyph_cache.hpp"

#include "engine/core/check.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

// Empty texels between glyphs, so that no glyph's edge bleeds into a neighbour's.
constexpr std::uint32_t padding = 1;

} // namespace

GlyphCache::GlyphCache(Font font) : font_(std::move(font)) {}

std::uint32_t GlyphCache::atlas_for(std::int64_t size_key) {
    for (std::uint32_t i = 0; i < atlases_.size(); ++i) {
        if (atlases_[i].size_key == size_key) {
            return i;
        }
    }
    Atlas atlas;
    atlas.size_key = size_key;
    // Wide enough for a dozen em-sized glyphs a shelf; starting a few lines high and doubling
    // keeps small sizes small while large ones still fit a printable ASCII set in a few steps.
    const auto em = static_cast<std::uint32_t>(std::ceil(static_cast<double>(size_key) / 64.0));
    const std::uint32_t width = std::clamp(std::bit_ceil(em * 12u), 256u, 4096u);
    const std::uint32_t height = std::clamp(std::bit_ceil(em * 2u), 32u, width);
    atlas.size = {width, height};
    atlas.pixels.assign(std::size_t{width} * height, 0);
    atlas.cursor = {padding, padding};
    atlases_.push_back(std::move(atlas));
    return static_cast<std::uint32_t>(atlases_.size() - 1);
}

CachedGlyph GlyphCache::glyph(std::uint32_t glyph_index, float pixel_size) {
    ENGINE_CHECK(pixel_size > 0.0f, "a glyph needs a positive pixel size");
    const std::int64_t size_key = std::llround(static_cast<double>(pixel_size) * 64.0);
    const std::uint32_t atlas_index = atlas_for(size_key);
    if (const auto it = atlases_[atlas_index].glyphs.find(glyph_index);
        it != atlases_[atlas_index].glyphs.end()) {
        return it->second;
    }

    const GlyphBitmap bitmap = font_.rasterize(glyph_index, static_cast<float>(size_key) / 64.0f);
    Atlas& atlas = atlases_[atlas_index];
    CachedGlyph cached{.atlas = atlas_index, .bearing = bitmap.bearing};
    if (bitmap.size.x > 0 && bitmap.size.y > 0) {
        const glm::uvec2 size{bitmap.size};
        ENGINE_CHECK(size.x + 2 * padding <= atlas.size.x, "a glyph is wider than its atlas");
        if (atlas.cursor.x + size.x + padding > atlas.size.x) {
            atlas.cursor = {padding, atlas.cursor.y + atlas.shelf_height + padding};
            atlas.shelf_height = 0;
        }
        while (atlas.cursor.y + size.y + padding > atlas.size.y) {
            // Rows are stored top down at a fixed width, so growing the height keeps every packed
            // glyph where it is: only the texture needs uploading again.
            atlas.size.y *= 2;
            atlas.pixels.resize(std::size_t{atlas.size.x} * atlas.size.y, 0);
        }
        for (std::uint32_t row = 0; row < size.y; ++row) {
            const std::uint8_t* source = bitmap.pixels + std::ptrdiff_t{bitmap.pitch} * row;
            std::uint8_t* target = atlas.pixels.data() +
                                   std::size_t{atlas.cursor.y + row} * atlas.size.x +
                                   atlas.cursor.x;
            std::memcpy(target, source, size.x);
        }
        cached.texel = glm::ivec2{atlas.cursor};
        cached.size = bitmap.size;
        atlas.cursor.x += size.x + padding;
        atlas.shelf_height = std::max(atlas.shelf_height, size.y);
        ++atlas.revision;
    }
    atlas.glyphs.emplace(glyph_index, cached);
    return cached;
}

GlyphAtlasImage GlyphCache::atlas(std::size_t atlas) const {
    ENGINE_CHECK(atlas < atlases_.size(), "no glyph atlas with this index");
    const Atlas& a = atlases_[atlas];
    return {a.size, a.pixels, a.revision};
}

} // namespace engine
