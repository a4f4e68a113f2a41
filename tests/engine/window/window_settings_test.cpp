/*
 * Checks the default window settings, the swap interval chosen for each present mode and the
 * deltas of the frame clock. The clock is handed made-up time points, so the results do not depend
 * on how fast the test runs.
 */
#include "engine/window/frame_clock.hpp"
#include "engine/window/window_settings.hpp"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(WindowSettings, DefaultsToAWindowedVsyncedWindowNamedAfterTheProgram) {
    const WindowSettings s;
    // This is the name of the test program itself, so renaming that program breaks the
    // expectation.
    EXPECT_EQ(s.title, "engine_render_tests");
    EXPECT_EQ(s.width, 1280u);
    EXPECT_EQ(s.height, 720u);
    EXPECT_TRUE(s.resizable);
    EXPECT_TRUE(s.decorated);
    EXPECT_EQ(s.mode, WindowMode::Windowed);
    EXPECT_TRUE(s.cursor.visible);
    EXPECT_EQ(s.cursor.grab, CursorGrab::None);
    EXPECT_EQ(s.present_mode, PresentMode::Fifo);
}

TEST(PresentModes, MapToSwapIntervals) {
    struct Case {
        PresentMode mode;
        int with_tear, without_tear;
    };
    // Where tearing is supported, -1 lets a late frame swap at once; without it the same modes
    // fall back to 1.
    const Case cases[] = {
        {PresentMode::AutoVsync, -1, 1}, {PresentMode::FifoRelaxed, -1, 1},
        {PresentMode::Fifo, 1, 1},       {PresentMode::AutoNoVsync, 0, 0},
        {PresentMode::Immediate, 0, 0},
    };
    for (const Case c : cases) {
        EXPECT_EQ(swap_interval_for(c.mode, true), c.with_tear) << int(c.mode);
        EXPECT_EQ(swap_interval_for(c.mode, false), c.without_tear) << int(c.mode);
    }
}

TEST(FrameClock, DeltaIsTheTimeBetweenTicks) {
    using namespace std::chrono_literals;
    const auto t0 = FrameClock::Clock::time_point{} + 100s;
    FrameClock clock(t0);
    Time time;
    clock.advance(time, t0 + 16ms);
    EXPECT_FLOAT_EQ(time.delta_seconds, 0.016f);
    // Measured from the previous tick, not from the start: 50 - 16 = 34 ms.
    clock.advance(time, t0 + 50ms);
    EXPECT_FLOAT_EQ(time.delta_seconds, 0.034f);
    EXPECT_NEAR(time.elapsed_seconds, 0.05, 1e-6);
    EXPECT_EQ(clock.tick(t0 + 50ms), 0.0f) << "no time passed";
}

} // namespace
} // namespace engine
