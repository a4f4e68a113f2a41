#pragma once
// UTF-8 decoding for text drawing and measuring. Malformed input never stops a frame: each bad
// sequence decodes to U+FFFD, so a broken string shows replacement glyphs instead of failing.

#include <cstddef>
#include <string_view>

namespace engine {

inline constexpr char32_t replacement_character = U'\uFFFD';

/// Decodes the code point that starts at `pos` and moves `pos` past it. Overlong forms,
/// surrogates, values above U+10FFFF and truncated sequences yield U+FFFD and consume one byte.
/// Precondition: pos < text.size().
[[nodiscard]] constexpr char32_t decode_utf8(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, min = 0x10000;
    } else {
        ++pos;
        return replacement_character;
    }
    if (text.size() - pos < length) {
        ++pos;
        return replacement_character;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return replacement_character;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return replacement_character;
    }
    pos += length;
    return cp;
}

} // namespace engine
