// The windowed main loop where no window can be had: a missing display must end the program with a
// reason on standard error and a failure status, never with a crash or a clean-looking exit.

#include "engine/default_plugins.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>

namespace engine {
namespace {

TEST(WindowPluginDeathTest, NoDisplayEndsTheProgramWithAMessageAndAFailureStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run_without_display = [] {
        setenv("DISPLAY", ":4242", 1); // no X server there
        App app;
        app.add_plugins(DefaultPlugins{.window = {.primary_window = {.title = "nodisplay"}}});
        static_cast<void>(app.run());
        std::exit(0); // reached only if the loop returned
    };
    EXPECT_EXIT(run_without_display(), ::testing::ExitedWithCode(EXIT_FAILURE),
                "nodisplay: cannot open the window: .+");
}

TEST(WindowPlugin, TheUiScaleFactorIsTheContentScaleWithinWhatADisplayGives) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float content_scale;
        float expected;
    } cases[] = {{1.0f, 1.0f}, {1.5f, 1.5f},   {2.0f, 2.0f},  {0.25f, 0.25f},
                 {8.0f, 8.0f}, {0.01f, 0.25f}, {80.0f, 8.0f}, {1000.0f, 8.0f},
                 {0.0f, 1.0f}, {-2.0f, 1.0f},  {nan, 1.0f},   {inf, 1.0f}};
    for (const auto& c : cases) {
        EXPECT_EQ(ui_scale_factor({c.content_scale, c.content_scale}), c.expected)
            << "content scale " << c.content_scale;
    }
}

} // namespace
} // namespace engine
