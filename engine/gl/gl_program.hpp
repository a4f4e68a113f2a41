#pragma once
// Building the GLSL programs of the engine's passes. Engine-internal: only the renderers' sources
// include it, with the window's GL context current.

#include <epoxy/gl.h>
#include <string>
#include <string_view>

namespace engine::gl {

/// Compiles `vertex` and `fragment` and links them into a program. The sources start without a
/// #version line: every pass is written against GLSL 3.30 core, and this puts the line in front.
/// On failure returns 0 and sets `error` to which stage of `pass` failed, with the driver's log;
/// nothing is left behind.
[[nodiscard]] GLuint link_program(std::string_view pass, const char* vertex, const char* fragment,
                                  std::string& error);

} // namespace engine::gl
