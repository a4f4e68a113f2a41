/*
 * Pins the values that default-constructed render components start with: a vertical field of view
 * of 45 degrees in radians, clip planes, light strengths and colour, and inherited visibility.
 */
#include "engine/render/components.hpp"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(RenderComponents, DefaultsAreTheEngines) {
    EXPECT_FLOAT_EQ(Camera3d{}.projection.fov_y, 0.78539816f);
    EXPECT_EQ(Camera3d{}.projection.near, 0.1f);
    EXPECT_EQ(Camera3d{}.projection.far, 1000.0f);
    EXPECT_EQ(DirectionalLight{}.illuminance, 10000.0f);
    EXPECT_EQ(DirectionalLight{}.color, Color::white());
    EXPECT_EQ(AmbientLight{}.brightness, 80.0f);
    EXPECT_EQ(Visibility{}, Visibility::Inherited);
}

} // namespace
} // namespace engine
