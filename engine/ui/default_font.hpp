#pragma once
// The engine's default UI font, DejaVu Sans, built into the binary so that the program opens no
// font file at run time. The build embeds it (engine/ui/default_font.cmake).

#include <cstddef>
#include <span>

namespace engine {

/// The bytes of the default font's TrueType file; they live as long as the program.
[[nodiscard]] std::span<const std::byte> default_font_data();

} // namespace engine
