// Text measuring with the embedded default font, UTF-8 decoding, and the glyph cache.

#include "engine/ui/default_font.hpp"
#include "engine/ui/glyph_cache.hpp"
#include "engine/ui/ui_test_support.hpp"
#include "engine/ui/utf8.hpp"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace engine {
namespace {

using test::default_font;

TEST(DefaultFont, IsAnEmbeddedTrueTypeFile) {
    const std::span<const std::byte> data = default_font_data();
    // A fatal check, because the comparison below reads four bytes from the start of the data and
    // needs them to be there.
    ASSERT_GT(data.size(), 100'000u);
    // A TrueType font begins with the big-endian version number 0x00010000. Fonts with CFF
    // outlines begin with the letters OTTO instead and would fail here.
    const unsigned char sfnt_version[] = {0x00, 0x01, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(data.data(), sfnt_version, sizeof sfnt_version), 0);
}

TEST(DefaultFont, HasDejaVuSansLineMetrics) {
    // DejaVu Sans: 2048 units per em, ascender 1901, descender 483, no line gap. At an em of 2048
    // pixels the metrics come out in font units, exactly.
    const Font& font = default_font();
    // Exact comparison works because 2048 pixels over 2048 units is a scale of 1, so whole numbers
    // stay whole. The line height is the sum of the three: 1901 + 483 + 0 = 2384.
    EXPECT_EQ(font.ascent(2048.0f), 1901.0f);
    EXPECT_EQ(font.descent(2048.0f), 483.0f);
    EXPECT_EQ(font.line_gap(2048.0f), 0.0f);
    EXPECT_EQ(font.line_height(2048.0f), 2384.0f);
}

TEST(DefaultFont, CoversLatinText) {
    const Font& font = default_font();
    for (const char32_t c : U"AZaz09:!()+.é") {
        // Looping over a string literal also visits its terminating zero, which is not part of the
        // sample text.
        if (c != 0) {
            // Index 0 is the missing glyph, so any other index means the font has the character.
            EXPECT_NE(font.glyph(c).index, 0u) << static_cast<std::uint32_t>(c);
            EXPECT_GT(font.glyph(c).advance, 0) << static_cast<std::uint32_t>(c);
        }
    }
}

TEST(TextMeasure, LongerTextMeasuresWider) {
    struct Case {
        const char* narrower;
        const char* wider;
    };
    // The one-letter pairs i/W and l/m fail if all glyphs get the same advance, and the pair of
    // empty text and a space fails if a space adds no width.
    const Case cases[] = {
        {"a", "ab"}, {"Hello", "Hello, world"}, {"i", "W"}, {"1", "10"}, {"", " "}, {"l", "m"},
    };
    const Font& font = default_font();
    for (const Case& c : cases) {
        EXPECT_LT(font.measure(c.narrower, 20.0f).x, font.measure(c.wider, 20.0f).x)
            << '"' << c.narrower << "\" vs \"" << c.wider << '"';
    }
}

TEST(TextMeasure, WidthIsTheSumOfAdvances) {
    const Font& font = default_font();
    const float px = 30.0f;
    // A and V are a classic kerning pair, so kerning would show here as a narrower result. The
    // tolerance covers the rounding of two widths scaled separately and then added.
    EXPECT_NEAR(font.measure("AV", px).x, font.measure("A", px).x + font.measure("V", px).x, 1e-4f)
        << "no kerning: a pair is as wide as its glyphs";
    // The advances are added as whole font units and turned into pixels once, so rounding does not
    // build up per glyph.
    const std::int32_t units = font.glyph(U'H').advance * 3 + font.glyph(U'i').advance;
    EXPECT_FLOAT_EQ(font.measure("HHHi", px).x, font.to_pixels(units, px));
}

TEST(TextMeasure, ScalesLinearlyWithFontSize) {
    const Font& font = default_font();
    const char* text = "Total score: 4500";
    const glm::vec2 at_ten = font.measure(text, 10.0f);
    ASSERT_GT(at_ten.x, 0.0f);
    for (const float px : {6.0f, 20.0f, 24.0f, 37.5f, 60.0f, 144.0f}) {
        const glm::vec2 size = font.measure(text, px);
        // The tolerance is relative, a millionth of the measured size, so it suits 6 pixels as
        // well as 144. At 60 pixels, for example, the width must be 6 times the width at 10.
        EXPECT_NEAR(size.x, at_ten.x * px / 10.0f, size.x * 1e-6f) << px;
        EXPECT_NEAR(size.y, at_ten.y * px / 10.0f, size.y * 1e-6f) << px;
        EXPECT_FLOAT_EQ(size.y, font.line_height(px)) << px;
    }
}

TEST(TextMeasure, EmptyTextHasNoWidthAndOneLineOfHeight) {
    const Font& font = default_font();
    EXPECT_EQ(font.measure("", 30.0f), glm::vec2(0.0f, font.line_height(30.0f)));
    // At size zero the height vanishes too, unlike empty text at a real size, which still takes up
    // one line.
    EXPECT_EQ(font.measure("abc", 0.0f), glm::vec2(0.0f));
}

TEST(TextMeasure, DecodesUtf8AndFallsBackToTheMissingGlyph) {
    const Font& font = default_font();
    // The two bytes form one character: the low bits of C3 give 3, those of A9 give 0x29, and 3 *
    // 64 + 0x29 is 0xE9. Measuring byte by byte would give two advances.
    EXPECT_FLOAT_EQ(font.measure("\xC3\xA9", 20.0f).x,
                    font.to_pixels(font.glyph(U'\u00E9').advance, 20.0f));
    // The byte FF occurs nowhere in valid UTF-8, so it must measure as the replacement character.
    EXPECT_FLOAT_EQ(font.measure("\xFF", 20.0f).x,
                    font.to_pixels(font.glyph(replacement_character).advance, 20.0f));
    EXPECT_EQ(font.glyph(U'\U0010FFFD').index, 0u);
}

TEST(Utf8, DecodesWellFormedAndReplacesMalformedSequences) {
    struct Case {
        std::string bytes;
        std::u32string expected;
    };
    // A malformed sequence costs one replacement per byte, not one for the whole: the cut-short E2
    // 82 gives two and F4 90 80 80 gives four. After a bad byte, decoding resumes at the very next
    // one, which is how the A after a stray 80 survives. That literal is split in two because A is
    // a hex digit and would otherwise join the escape.
    const Case cases[] = {
        {"Az", U"Az"},
        {"\xC3\xA9", U"\u00E9"},
        {"\xE2\x82\xAC", U"\u20AC"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"\xC0\x80", U"\uFFFD\uFFFD"},                     // overlong NUL
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},           // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"\xE2\x82", U"\uFFFD\uFFFD"},                     // cut short
        {"\x80"
         "A",
         U"\uFFFDA"}, // a stray continuation byte
    };
    for (const Case& c : cases) {
        std::u32string decoded;
        // The loop has no step of its own: decode_utf8 moves pos past what it consumed, and must
        // move it by at least one byte for the loop to end.
        for (std::size_t pos = 0; pos < c.bytes.size();) {
            decoded += decode_utf8(c.bytes, pos);
        }
        EXPECT_EQ(decoded, c.expected) << testing::PrintToString(c.bytes);
    }
}

class GlyphCacheTest : public testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so the atlas counts below start from a fresh
    // cache.
    GlyphCache cache{Font::create_default()};

    std::uint32_t index_of(char32_t c) const { return cache.font().glyph(c).index; }

    // Copies the glyph's rectangle out of its atlas row by row, one byte per texel. Rows are as
    // long as the atlas is wide: in an atlas 256 wide, row 1 of a glyph at (3, 2) starts at (2 +
    // 1) * 256 + 3 = 771. The result is a copy, so it can be compared after the atlas has changed.
    std::vector<std::uint8_t> texels_of(const CachedGlyph& g) const {
        const GlyphAtlasImage image = cache.atlas(g.atlas);
        std::vector<std::uint8_t> out;
        for (int y = 0; y < g.size.y; ++y) {
            const auto row = static_cast<std::size_t>(g.texel.y + y) * image.size.x;
            const auto* begin = image.pixels.data() + row + static_cast<std::size_t>(g.texel.x);
            out.insert(out.end(), begin, begin + g.size.x);
        }
        return out;
    }
};

TEST_F(GlyphCacheTest, RasterisesOnceAndReusesTheEntry) {
    const CachedGlyph first = cache.glyph(index_of(U'A'), 30.0f);
    // Read after the first lookup, which may itself change the revision. The repeated lookup must
    // then leave it as it is.
    const std::uint64_t revision = cache.atlas(first.atlas).revision;
    const CachedGlyph again = cache.glyph(index_of(U'A'), 30.0f);
    EXPECT_EQ(again.texel, first.texel);
    EXPECT_EQ(again.size, first.size);
    EXPECT_EQ(cache.atlas(first.atlas).revision, revision);
    EXPECT_EQ(cache.atlas_count(), 1u);
}

TEST_F(GlyphCacheTest, KeepsOneAtlasPerPixelSize) {
    const CachedGlyph small = cache.glyph(index_of(U'A'), 20.0f);
    const CachedGlyph large = cache.glyph(index_of(U'A'), 60.0f);
    EXPECT_NE(small.atlas, large.atlas);
    EXPECT_EQ(cache.atlas_count(), 2u);
    // Three times the pixel size should give about three times the height. The bounds of 2 and 4
    // leave room for rounding to whole pixels.
    EXPECT_GT(large.size.y, 2 * small.size.y);
    EXPECT_LT(large.size.y, 4 * small.size.y);
}

TEST_F(GlyphCacheTest, ABlankGlyphHasNoBitmap) {
    const CachedGlyph space = cache.glyph(index_of(U' '), 30.0f);
    EXPECT_EQ(space.size, glm::ivec2(0));
}

TEST_F(GlyphCacheTest, StoresTheGlyphsCoverage) {
    const CachedGlyph h = cache.glyph(index_of(U'H'), 40.0f);
    // Fatal, because the checks below dereference the largest texel and index into the bitmap,
    // which an empty one would not allow.
    ASSERT_GT(h.size.x, 0);
    // An upright H stands on the baseline with its top at about the cap height (0.73 em).
    EXPECT_EQ(h.bearing.y, h.size.y);
    EXPECT_NEAR(h.size.y, 0.73f * 40.0f, 2.0f);
    const std::vector<std::uint8_t> texels = texels_of(h);
    EXPECT_EQ(*std::max_element(texels.begin(), texels.end()), 255) << "its stems are solid";
    // This index is the middle of the top row, well above the crossbar, so only a gap between the
    // stems can be there.
    EXPECT_EQ(texels[static_cast<std::size_t>(h.size.x / 2)], 0) << "no ink between the stems";
}

TEST_F(GlyphCacheTest, GrowingAnAtlasKeepsThePackedGlyphs) {
    const float px = 48.0f;
    const CachedGlyph first = cache.glyph(index_of(U'A'), px);
    // Copied before the other glyphs are added. The last check reads the same rectangle again, so
    // it fails if growth moves the glyph or damages its texels.
    const std::vector<std::uint8_t> before = texels_of(first);
    const glm::uvec2 size_before = cache.atlas(first.atlas).size;
    for (char32_t c = U'!'; c <= U'~'; ++c) {
        (void)cache.glyph(index_of(c), px);
    }
    for (char32_t c = U'\u00C0'; c <= U'\u00FF'; ++c) {
        (void)cache.glyph(index_of(c), px);
    }
    const GlyphAtlasImage image = cache.atlas(first.atlas);
    // Without growth the checks after this one would prove nothing, so the test stops here.
    ASSERT_GT(image.size.y, size_before.y) << "enough glyphs to fill the first height";
    // The width is also the row length, so a fixed width keeps every packed glyph's offset valid
    // while rows are added below.
    EXPECT_EQ(image.size.x, size_before.x);
    EXPECT_EQ(image.pixels.size(), std::size_t{image.size.x} * image.size.y);
    EXPECT_EQ(texels_of(first), before);
}

} // namespace
} // namespace engine
