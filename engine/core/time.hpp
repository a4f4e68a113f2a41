#pragma once
// The frame clock: the real duration of the last frame, measured by the platform's monotonic
// clock before each frame (tests set it by hand).

namespace engine {

struct Time {
    float delta_seconds = 0.0f;   // duration of the last frame
    double elapsed_seconds = 0.0; // sum of all deltas so far
};

} // namespace engine
