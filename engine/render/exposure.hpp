#pragma once
// The camera side of physically based lighting: light arrives in photometric units (lux for
// directional lights, cd/m^2 for the ambient light), a physical camera exposure scales it into a
// range around 1, a filmic curve rolls highlights off, and the framebuffer stores sRGB. The shader
// runs the same formulas; these CPU versions are its reference.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/vec3.hpp>

namespace engine {

/// Exposure value at ISO 100 of a camera set for a bright overcast day: direct sunlight of about
/// 10,000 to 100,000 lux stays out of saturation and an 80 cd/m^2 ambient reads as dim.
inline constexpr float daylight_ev100 = 9.7f;

/// The factor from photometric units to the shader's unit range, for a camera of `ev100`:
/// 1 / (1.2 * 2^ev100), the saturation-based sensitivity model (1.2 = 78 / (100 * 0.65)).
[[nodiscard]] inline float exposure_from_ev100(float ev100) {
    return 1.0f / (1.2f * std::exp2(ev100));
}

/// Narkowicz's fit of the ACES filmic curve: near linear in the darks, a soft shoulder that maps
/// every finite input below 1. Applied per channel to exposed linear colour; the output is linear.
[[nodiscard]] inline float tonemap_aces(float x) {
    x = std::max(x, 0.0f);
    const float y = (x * (2.51f * x + 0.03f)) / (x * (2.43f * x + 0.59f) + 0.14f);
    return std::clamp(y, 0.0f, 1.0f);
}
[[nodiscard]] inline glm::vec3 tonemap_aces(glm::vec3 c) {
    return {tonemap_aces(c.x), tonemap_aces(c.y), tonemap_aces(c.z)};
}

/// The sRGB transfer function: linear [0, 1] to encoded [0, 1], what an sRGB framebuffer does
/// on every write.
[[nodiscard]] inline float linear_to_srgb(float c) {
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

/// The 8-bit value an sRGB framebuffer stores for linear `c`.
[[nodiscard]] inline std::uint8_t linear_to_srgb8(float c) {
    return static_cast<std::uint8_t>(std::lround(linear_to_srgb(c) * 255.0f));
}

} // namespace engine
