#pragma once
// GLFW's key tokens name physical positions on a US layout, as KeyCode does; this is the table
// between them. Engine-internal: the token is GLFW's plain int.

#include "engine/input/key_code.hpp"

namespace engine {

/// The KeyCode at the position of GLFW key token `glfw_key`; Unknown for keys the engine does not
/// name (GLFW_KEY_UNKNOWN, the second world key, F13 and up).
[[nodiscard]] KeyCode key_code_from_glfw(int glfw_key);

} // namespace engine
