#pragma once
// The frame clock's source: a monotonic clock read once a frame, so the frame clock's delta is the
// real duration of the last frame however the wall clock is set meanwhile.

#include "engine/core/time.hpp"

#include <chrono>

namespace engine {

class FrameClock {
  public:
    using Clock = std::chrono::steady_clock;

    /// Starts measuring at `now`; the first tick measures from here.
    explicit FrameClock(Clock::time_point now = Clock::now()) : last_(now) {}

    /// Seconds since the previous tick (or construction), and restarts the measurement at `now`.
    float tick(Clock::time_point now = Clock::now()) {
        const std::chrono::duration<double> d = now - last_;
        last_ = now;
        return static_cast<float>(d.count() > 0.0 ? d.count() : 0.0);
    }

    /// Ticks and writes the result into the frame clock resource.
    void advance(Time& time, Clock::time_point now = Clock::now()) {
        time.delta_seconds = tick(now);
        time.elapsed_seconds += time.delta_seconds;
    }

  private:
    Clock::time_point last_;
};

} // namespace engine
