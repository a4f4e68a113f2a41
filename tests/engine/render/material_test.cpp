/*
 * Checks that a material built from a color alone takes its alpha mode from the color's alpha and
 * keeps the other properties it reads at fixed defaults.
 */
#include "engine/render/material.hpp"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(StandardMaterial, FromColorBlendsExactlyWhenAlphaIsBelowOne) {
    struct Case {
        Color color;
        AlphaMode mode;
    };
    // The 0.9999 case pins the boundary, since no tolerance may round it up to opaque, and zero
    // alpha still counts as blending.
    const Case cases[] = {
        {Color::srgb(0.35f, 0.35f, 0.35f), AlphaMode::Opaque},
        {Color::srgba(1.0f, 1.0f, 0.0f, 0.65f), AlphaMode::Blend},
        {Color::srgba(0.0f, 0.0f, 0.0f, 0.0f), AlphaMode::Blend},
        {Color::srgba(0.2f, 0.0f, 0.2f, 0.9999f), AlphaMode::Blend},
    };
    for (const Case& c : cases) {
        const StandardMaterial m = StandardMaterial::from_color(c.color);
        EXPECT_EQ(m.base_color, c.color);
        EXPECT_EQ(m.alpha_mode, c.mode);
        // Everything else stays at the defaults.
        EXPECT_EQ(m.perceptual_roughness, 0.5f);
        EXPECT_EQ(m.metallic, 0.0f);
        EXPECT_EQ(m.reflectance, 0.5f);
        EXPECT_TRUE(m.cull_back_faces);
    }
}

} // namespace
} // namespace engine
