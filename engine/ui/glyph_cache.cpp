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

// Text above this em size is drawn magnified from bitmaps of this size: letters this large already
// fill a big display, and a larger em would only give pages of tens of megabytes for a few letters.
constexpr float max_raster_em = 512.0f;

// Below this a page could not hold a line of ordinary text; above it one page of a few letters
// would take more memory than any UI needs, whatever the GPU allows.
constexpr std::uint32_t min_atlas_limit = 256;
constexpr std::uint32_t max_atlas_limit = 8192;

} // namespace

GlyphCache::GlyphCache(Font font, std::uint32_t max_atlas_size)
    : font_(std::move(font)),
      max_atlas_size_(std::clamp(max_atlas_size, min_atlas_limit, max_atlas_limit)) {}

std::uint32_t GlyphCache::open_page(std::int64_t size_key, std::uint32_t min_width) {
    // Wide enough for a dozen em-sized glyphs a shelf; starting a few lines high and doubling
    // keeps small sizes small while large ones still fit a printable ASCII set in a few steps.
    const auto em = static_cast<std::uint32_t>(std::ceil(static_cast<double>(size_key) / 64.0));
    const std::uint32_t width =
        std::clamp(std::bit_ceil(std::max(em * 12u, min_width)), 256u, max_atlas_size_);
    const std::uint32_t height = std::clamp(std::bit_ceil(em * 2u), 32u, width);
    Page page;
    page.size_key = size_key;
    page.live = true;
    page.size = {width, height};
    page.pixels.assign(std::size_t{width} * height, 0);
    page.cursor = {padding, padding};
    page.revision = next_revision_++;
    page.last_used = frame_;
    // A dropped page's slot is taken first, so the slots stay as few as the pages in use.
    const auto free_slot =
        std::find_if(pages_.begin(), pages_.end(), [](const Page& p) { return !p.live; });
    if (free_slot != pages_.end()) {
        *free_slot = std::move(page);
        return static_cast<std::uint32_t>(free_slot - pages_.begin());
    }
    pages_.push_back(std::move(page));
    return static_cast<std::uint32_t>(pages_.size() - 1);
}

bool GlyphCache::make_room(Page& page, glm::uvec2 size) const {
    if (size.x + 2 * padding > page.size.x) {
        return false;
    }
    glm::uvec2 cursor = page.cursor;
    std::uint32_t shelf_height = page.shelf_height;
    if (cursor.x + size.x + padding > page.size.x) {
        cursor = {padding, cursor.y + shelf_height + padding};
        shelf_height = 0;
    }
    const std::uint32_t bottom = cursor.y + size.y + padding;
    if (bottom > max_atlas_size_) {
        return false; // full: the glyph goes on another page
    }
    page.cursor = cursor;
    page.shelf_height = shelf_height;
    while (page.size.y < bottom) {
        // Rows are stored top down at a fixed width, so growing the height keeps every packed
        // glyph where it is: only the texture needs uploading again.
        page.size.y = std::min(page.size.y * 2, max_atlas_size_);
        page.pixels.resize(std::size_t{page.size.x} * page.size.y, 0);
    }
    return true;
}

CachedGlyph GlyphCache::pack(std::uint32_t glyph_index, std::int64_t size_key) {
    const float em = static_cast<float>(size_key) / 64.0f;
    GlyphBitmap bitmap = font_.rasterize(glyph_index, em);
    float raster_em = em;
    // A glyph too large for any page (a symbol many ems wide at a large size) is rasterised at the
    // largest size that fits and drawn magnified to its place.
    const auto fit = static_cast<int>(max_atlas_size_ - 2 * padding);
    for (int attempt = 0; attempt < 8 && (bitmap.size.x > fit || bitmap.size.y > fit); ++attempt) {
        const auto largest = static_cast<float>(std::max(bitmap.size.x, bitmap.size.y));
        raster_em = std::floor(raster_em * static_cast<float>(fit) / largest * 0.95f);
        bitmap = raster_em >= 1.0f ? font_.rasterize(glyph_index, raster_em) : GlyphBitmap{};
    }
    if (bitmap.size.x > fit || bitmap.size.y > fit) {
        bitmap = {};
    }

    CachedGlyph cached{.bearing = bitmap.bearing, .scale = em / raster_em};
    const bool blank = bitmap.size.x <= 0 || bitmap.size.y <= 0;
    const glm::uvec2 size = blank ? glm::uvec2{0} : glm::uvec2{bitmap.size};
    std::uint32_t page_index = UINT32_MAX;
    for (std::uint32_t i = 0; i < pages_.size() && page_index == UINT32_MAX; ++i) {
        Page& page = pages_[i];
        if (page.live && page.size_key == size_key && (blank || make_room(page, size))) {
            page_index = i;
        }
    }
    if (page_index == UINT32_MAX) {
        page_index = open_page(size_key, size.x + 2 * padding);
        const bool placed = blank || make_room(pages_[page_index], size);
        ENGINE_CHECK(placed, "a fresh glyph page holds any glyph that fits the atlas limit");
    }
    Page& page = pages_[page_index];
    cached.atlas = page_index;
    if (!blank) {
        for (std::uint32_t row = 0; row < size.y; ++row) {
            const std::uint8_t* source = bitmap.pixels + std::ptrdiff_t{bitmap.pitch} * row;
            std::uint8_t* target =
                page.pixels.data() + std::size_t{page.cursor.y + row} * page.size.x + page.cursor.x;
            std::memcpy(target, source, size.x);
        }
        cached.texel = glm::ivec2{page.cursor};
        cached.size = bitmap.size;
        page.cursor.x += size.x + padding;
        page.shelf_height = std::max(page.shelf_height, size.y);
        page.revision = next_revision_++;
    }
    page.last_used = frame_;
    page.glyphs.emplace(glyph_index, cached);
    return cached;
}

CachedGlyph GlyphCache::glyph(std::uint32_t glyph_index, float pixel_size) {
    if (!std::isfinite(pixel_size) || !(pixel_size > 0.0f)) {
        return {};
    }
    const float em_limit =
        std::min(max_raster_em, static_cast<float>(max_atlas_size_ / 8u)); // 8 ems a page
    const float raster_size = std::min(pixel_size, em_limit);
    const std::int64_t size_key = std::llround(static_cast<double>(raster_size) * 64.0);
    if (size_key <= 0) {
        return {};
    }
    // Sizes above the limit all share the limit's pages, magnified by what was asked for.
    const float magnify =
        raster_size < pixel_size ? pixel_size / (static_cast<float>(size_key) / 64.0f) : 1.0f;
    CachedGlyph cached{};
    bool found = false;
    for (Page& page : pages_) {
        if (!page.live || page.size_key != size_key) {
            continue;
        }
        if (const auto it = page.glyphs.find(glyph_index); it != page.glyphs.end()) {
            page.last_used = frame_;
            cached = it->second;
            found = true;
            break;
        }
    }
    if (!found) {
        cached = pack(glyph_index, size_key);
    }
    cached.scale *= magnify;
    return cached;
}

void GlyphCache::begin_frame() {
    ++frame_;
    const auto drop = [this](Page& page) {
        page = Page{};
        page.revision = next_revision_++; // the renderer sees the slot change and frees it
    };
    std::size_t bytes = 0;
    for (Page& page : pages_) {
        if (page.live && frame_ - page.last_used > unused_frames_kept) {
            drop(page);
        }
        bytes += page.pixels.size();
    }
    while (bytes > max_cached_bytes) {
        Page* oldest = nullptr;
        for (Page& page : pages_) {
            if (page.live && (oldest == nullptr || page.last_used < oldest->last_used)) {
                oldest = &page;
            }
        }
        bytes -= oldest->pixels.size();
        drop(*oldest);
    }
    while (!pages_.empty() && !pages_.back().live) {
        pages_.pop_back();
    }
}

GlyphAtlasImage GlyphCache::atlas(std::size_t atlas) const {
    ENGINE_CHECK(atlas < pages_.size(), "no glyph atlas with this index");
    const Page& p = pages_[atlas];
    return {p.size, p.pixels, p.revision};
}

} // namespace engine
