#pragma once
// The keyboard resource: which physical keys are held, and which went down or up in this frame.

#include "engine/input/button_input.hpp"
#include "engine/input/key_code.hpp"

namespace engine {

using Keyboard = ButtonInput<KeyCode, key_code_count>;

} // namespace engine
