// The windowed main loop where no window can be had: a missing display must end the program with a
// reason on standard error and a failure status, never with a crash or a clean-looking exit.

#include "engine/default_plugins.hpp"

#include <cstdlib>
#include <gtest/gtest.h>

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

} // namespace
} // namespace engine
