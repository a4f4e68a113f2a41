/*
 * Opens a font through FreeType and serves both text measuring and glyph bitmaps from it. Creation
 * resolves the metrics and the character map up front, so lookups and measuring work from tables
 * in font units and scale to pixels at the end. Rasterizing drives the live FreeType face instead,
 * whose current size and single glyph slot are state shared between calls: a later call may change
 * the size and overwrite the bitmap returned before.
 */
#include "engine/ui/font.hpp"

#include "engine/core/check.hpp"
#include "engine/ui/default_font.hpp"
#include "engine/ui/utf8.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <ft2build.h>
#include <vector>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

namespace engine {

struct Font::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_F26Dot6 current_size = 0; // the char size last set on the face, 26.6 pixels

    // Design metrics, font units.
    std::int32_t units_per_em = 0;
    std::int32_t ascender = 0;  // up from the baseline
    std::int32_t descender = 0; // down from the baseline, positive
    std::int32_t line_gap = 0;

    // The whole character map resolved once, so that measuring is a table lookup that touches no
    // FreeType state (and so is const and safe to call from any thread).
    std::array<FontGlyph, 128> ascii{};
    std::vector<std::pair<char32_t, FontGlyph>> others; // sorted by code point
    FontGlyph missing{};

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        // The face belongs to the library, and FT_Done_FreeType would destroy it as well, so it
        // has to go first. The null tests let a creation that stopped halfway clean up through
        // here.
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }

    // FT_LOAD_NO_SCALE yields the advance in font units, so no size needs to be set on the face
    // first. An advance that cannot be read counts as 0.
    [[nodiscard]] FontGlyph resolve(FT_UInt index) const {
        FT_Fixed advance = 0;
        if (FT_Get_Advance(face, index, FT_LOAD_NO_SCALE, &advance) != 0) {
            advance = 0;
        }
        return {index, static_cast<std::int32_t>(advance)};
    }
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// A moved-from Font holds no Impl, so it may only be assigned to or destroyed.
Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;
Font::~Font() = default;

// FreeType reads from these bytes without copying them, so they must outlive the Font.
std::optional<Font> Font::create(std::span<const std::byte> file) {
    auto impl = std::make_unique<Impl>();
    if (FT_Init_FreeType(&impl->library) != 0) {
        return std::nullopt;
    }
    if (FT_New_Memory_Face(impl->library, reinterpret_cast<const FT_Byte*>(file.data()),
                           static_cast<FT_Long>(file.size()), 0, &impl->face) != 0) {
        return std::nullopt;
    }
    FT_Face face = impl->face;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0 ||
        FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        return std::nullopt;
    }
    impl->units_per_em = face->units_per_EM;
    impl->ascender = face->ascender;
    impl->descender = -face->descender;
    // FreeType's `height` is the baseline-to-baseline distance: ascender - descender + line gap.
    impl->line_gap = std::max(0, face->height - (face->ascender - face->descender));

    impl->missing = impl->resolve(0);
    // Index 0 is the font's missing glyph; filling first leaves it in place for ASCII codes the
    // map lacks.
    impl->ascii.fill(impl->missing);
    FT_UInt index = 0;
    // FT_Get_Next_Char sets the index to 0 after the last character, which ends the loop.
    for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0;
         code = FT_Get_Next_Char(face, code, &index)) {
        const FontGlyph glyph = impl->resolve(index);
        if (code < impl->ascii.size()) {
            impl->ascii[code] = glyph;
        } else {
            impl->others.emplace_back(static_cast<char32_t>(code), glyph);
        }
    }
    std::sort(impl->others.begin(), impl->others.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return Font(std::move(impl));
}

Font Font::create_default() {
    std::optional<Font> font = create(default_font_data());
    ENGINE_CHECK(font.has_value(), "the embedded default font could not be read");
    return std::move(*font);
}

float Font::to_pixels(std::int32_t font_units, float pixel_size) const {
    return static_cast<float>(font_units) * pixel_size / static_cast<float>(impl_->units_per_em);
}

float Font::ascent(float pixel_size) const {
    return to_pixels(impl_->ascender, pixel_size);
}
float Font::descent(float pixel_size) const {
    return to_pixels(impl_->descender, pixel_size);
}
float Font::line_gap(float pixel_size) const {
    return to_pixels(impl_->line_gap, pixel_size);
}
// With an ascender of 800, a descender of 200 and a gap of 90 in a 1000-unit em, 20 pixels give
// 1090 * 20 / 1000 = 21.8.
float Font::line_height(float pixel_size) const {
    return to_pixels(impl_->ascender + impl_->descender + impl_->line_gap, pixel_size);
}

FontGlyph Font::glyph(char32_t codepoint) const {
    if (codepoint < impl_->ascii.size()) {
        return impl_->ascii[codepoint];
    }
    const auto& others = impl_->others;
    const auto it =
        std::lower_bound(others.begin(), others.end(), codepoint,
                         [](const auto& entry, char32_t cp) { return entry.first < cp; });
    return it != others.end() && it->first == codepoint ? it->second : impl_->missing;
}

glm::vec2 Font::measure(std::string_view utf8, float pixel_size) const {
    std::int32_t advance = 0;
    // Advances are summed as integers and scaled once, so rounding does not build up along the
    // string.
    for (std::size_t pos = 0; pos < utf8.size();) {
        advance += glyph(decode_utf8(utf8, pos)).advance;
    }
    return {to_pixels(advance, pixel_size), line_height(pixel_size)};
}

GlyphBitmap Font::rasterize(std::uint32_t glyph_index, float pixel_size) {
    // 16.5 pixels become 1056 in 26.6 units; a size that rounds to 0 gives an empty bitmap.
    const auto size = static_cast<FT_F26Dot6>(std::lround(pixel_size * 64.0f));
    if (size <= 0) {
        return {};
    }
    FT_Face face = impl_->face;
    if (size != impl_->current_size) {
        // 72 dpi makes one point one pixel, so the char size is the em size in 26.6 pixels.
        if (FT_Set_Char_Size(face, 0, size, 72, 72) != 0) {
            // 0 matches no size that gets this far, so the next call sets the size again.
            impl_->current_size = 0;
            return {};
        }
        impl_->current_size = size;
    }
    if (FT_Load_Glyph(face, glyph_index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) {
        return {};
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0) {
        return {};
    }
    GlyphBitmap out;
    out.size = {static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows)};
    out.bearing = {slot->bitmap_left, slot->bitmap_top};
    out.pitch = bitmap.pitch;
    // Borrowed from the face's glyph slot, which the next glyph load overwrites: copy the pixels
    // before rasterizing again.
    out.pixels = bitmap.buffer;
    if (bitmap.pitch < 0) {
        // A negative pitch means rows are stored bottom up, with `buffer` at the first stored row.
        out.pixels = bitmap.buffer + static_cast<std::ptrdiff_t>(-bitmap.pitch) * (bitmap.rows - 1);
    }
    return out;
}

} // namespace engine
