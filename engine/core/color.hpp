#pragma once
// Colours as the game writes them: sRGB components in [0, 1] with a linear alpha. Shading and
// blending happen in linear space, so everything bound for the GPU goes through `to_linear`.

#include <cmath>
#include <glm/vec4.hpp>

namespace engine {

struct Color {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f; // sRGB-encoded; alpha is linear

    [[nodiscard]] static constexpr Color srgb(float r, float g, float b) { return {r, g, b, 1.0f}; }
    [[nodiscard]] static constexpr Color srgba(float r, float g, float b, float a) {
        return {r, g, b, a};
    }
    [[nodiscard]] static constexpr Color white() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    [[nodiscard]] static constexpr Color black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    /// The sRGB transfer function undone per channel; alpha passes through.
    [[nodiscard]] glm::vec4 to_linear() const { return {decode(r), decode(g), decode(b), a}; }

    friend constexpr bool operator==(const Color&, const Color&) = default;

  private:
    static float decode(float c) {
        return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    }
};

} // namespace engine
