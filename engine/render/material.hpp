#pragma once
// The lit standard material: metallic-roughness parameters for physically based shading.

#include "engine/core/color.hpp"

#include <cstdint>

namespace engine {

/// How a material's alpha combines with what lies behind it.
enum class AlphaMode : std::uint8_t {
    Opaque, // alpha ignored; drawn in the opaque pass with depth writes
    Blend,  // drawn after every opaque surface, back to front, over what is behind it
};

struct StandardMaterial {
    Color base_color = Color::white(); // sRGB; alpha used by AlphaMode::Blend
    AlphaMode alpha_mode = AlphaMode::Opaque;
    float perceptual_roughness = 0.5f; // [0.089, 1]; squared into the GGX roughness
    float metallic = 0.0f;             // [0, 1]
    float reflectance = 0.5f;          // [0, 1]; 0.5 is a 4 % specular response at normal incidence
    bool cull_back_faces = true;

    /// A material of colour `c` with every other setting at its default; alpha-blended exactly
    /// when `c`'s alpha is below 1.
    [[nodiscard]] static StandardMaterial from_color(Color c) {
        StandardMaterial m;
        m.base_color = c;
        m.alpha_mode = c.a < 1.0f ? AlphaMode::Blend : AlphaMode::Opaque;
        return m;
    }
};

} // namespace engine
