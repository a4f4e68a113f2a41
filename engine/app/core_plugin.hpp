#pragma once
// The engine's headless core: the frame clock, keyboard and mouse-motion input state, transform
// propagation and the end-of-frame upkeep. Every app has it; the window plugin feeds the input and
// the clock, tests set them by hand before `update`.

#include "engine/app/app.hpp"

namespace engine {

struct CorePlugin {
    void build(App& app) const;
};

} // namespace engine
