#include "engine/core/color.hpp"
#include "engine/render/exposure.hpp"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(ColorMaths, SrgbColoursRoundTripThroughTheFramebufferEncoding) {
    // What a clear colour in sRGB reads back as once decoded for GL and encoded by the
    // framebuffer: the colour as written, in 8 bits.
    struct Case {
        float srgb;
        int stored;
    };
    for (const Case c : {Case{0.2f, 51}, Case{0.0f, 0}, Case{1.0f, 255}, Case{0.169f, 43},
                         Case{0.6f, 153}, Case{0.02f, 5}}) {
        const float linear = Color::srgb(c.srgb, c.srgb, c.srgb).to_linear().r;
        EXPECT_EQ(linear_to_srgb8(linear), c.stored) << "sRGB " << c.srgb;
    }
    // Taking sRGB for linear shows 0.2 as 124: the mistake the conversion exists to avoid.
    EXPECT_EQ(linear_to_srgb8(0.2f), 124);
    EXPECT_NEAR(Color::srgb(0.2f, 0.0f, 0.2f).to_linear().r, 0.0331f, 1e-4f);
}

TEST(ColorMaths, DaylightExposureMakesLuxAndAmbientComparable) {
    const float exposure = exposure_from_ev100(daylight_ev100);
    EXPECT_NEAR(exposure, 1.0f / (1.2f * 831.7464f), 1e-8f);
    EXPECT_NEAR(exposure_from_ev100(0.0f), 1.0f / 1.2f, 1e-7f);
    // One stop more halves the exposure.
    EXPECT_NEAR(exposure_from_ev100(10.7f) * 2.0f, exposure, 1e-9f);
    // A 10,000 lux light lands near 10, the default ambient well below 1: dim next to the sun.
    EXPECT_NEAR(10000.0f * exposure, 10.0f, 0.05f);
    EXPECT_LT(80.0f * exposure, 0.1f);
}

TEST(ColorMaths, FilmicCurveIsMonotonicAndBounded) {
    EXPECT_EQ(tonemap_aces(0.0f), 0.0f);
    EXPECT_EQ(tonemap_aces(-1.0f), 0.0f);
    float previous = 0.0f;
    for (float x = 0.01f; x < 100.0f; x *= 1.1f) {
        const float y = tonemap_aces(x);
        EXPECT_GE(y, previous) << x;
        EXPECT_LE(y, 1.0f) << x;
        previous = y;
    }
    EXPECT_GT(tonemap_aces(20.0f), 0.97f);
    // Mid grey stays in the middle of the range and darks are nearly untouched in shape.
    EXPECT_NEAR(tonemap_aces(0.18f), 0.27f, 0.02f);
    EXPECT_LT(tonemap_aces(0.01f), 0.01f);
    EXPECT_EQ(tonemap_aces(glm::vec3(0.0f, 0.18f, 50.0f)),
              glm::vec3(tonemap_aces(0.0f), tonemap_aces(0.18f), tonemap_aces(50.0f)));
}

} // namespace
} // namespace engine
