#pragma once
// A scalable font: metrics and advance widths for measuring text (headless, no GL), and glyph
// rasterisation for the glyph cache. Measuring uses the font's unhinted design metrics scaled
// linearly to the pixel size, so a text's size is exactly proportional to its font size and
// independent of how glyphs are hinted when drawn.

#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace engine {

/// A glyph of the font for one code point.
struct FontGlyph {
    std::uint32_t index = 0;  // glyph index in the font; 0 is the "missing glyph" box
    std::int32_t advance = 0; // horizontal advance in font units
};

/// A rasterised glyph: an 8-bit coverage bitmap, one byte a pixel, rows top down.
struct GlyphBitmap {
    glm::ivec2 size{0};    // pixels; zero for a blank glyph such as a space
    glm::ivec2 bearing{0}; // from the pen on the baseline to the bitmap's top-left: x right, y up
    int pitch = 0;         // bytes from one row to the next
    const std::uint8_t* pixels = nullptr; // valid until the next rasterize call on the same font
};

class Font {
  public:
    /// Opens a TrueType/OpenType file held in memory, or nothing if FreeType cannot read it as a
    /// scalable font with a Unicode character map. The bytes are read in place: they must outlive
    /// the Font.
    [[nodiscard]] static std::optional<Font> create(std::span<const std::byte> file);
    /// The engine's embedded default font (DejaVu Sans). Stops the program if it cannot be read,
    /// since that is a broken build.
    [[nodiscard]] static Font create_default();

    Font(Font&&) noexcept;
    Font& operator=(Font&&) noexcept;
    ~Font();

    /// Distance from the baseline up to the top of a line, pixels, at the given em size in pixels.
    [[nodiscard]] float ascent(float pixel_size) const;
    /// Distance from the baseline down to the bottom of a line (positive), pixels.
    [[nodiscard]] float descent(float pixel_size) const;
    /// Extra space the font asks for between lines, pixels.
    [[nodiscard]] float line_gap(float pixel_size) const;
    /// The height of one line: ascent + descent + line gap, pixels.
    [[nodiscard]] float line_height(float pixel_size) const;

    /// The glyph drawn for `codepoint`; the missing glyph (index 0) if the font has none.
    [[nodiscard]] FontGlyph glyph(char32_t codepoint) const;
    /// Font units to pixels at the given em size. Measuring and drawing both go through this, so
    /// the pen positions of drawn glyphs agree with the measured width.
    [[nodiscard]] float to_pixels(std::int32_t font_units, float pixel_size) const;
    /// The size of one line of UTF-8 text: the sum of its advances by the line height. An empty
    /// text is zero wide and still one line high.
    [[nodiscard]] glm::vec2 measure(std::string_view utf8, float pixel_size) const;

    /// Rasterises a glyph with light (vertical-only) hinting at the given em size. A glyph that
    /// FreeType fails to load comes back blank.
    [[nodiscard]] GlyphBitmap rasterize(std::uint32_t glyph_index, float pixel_size);

  private:
    struct Impl;
    explicit Font(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
