#pragma once
// The UI pass: draws a UiDrawList over the 3D view, into the same sRGB default framebuffer, after
// the 3D passes and before the frame is presented. Backgrounds and glyphs are alpha-blended with
// the framebuffer's sRGB encoding on, so blending happens in linear space: black at alpha 0.85
// keeps 15 % of the scene's linear light, through which the scene still shows faintly.
//
// Every call needs the window's GL context current on the calling thread, and the UiRenderer must
// be destroyed while that context is still alive. No GL type appears here.

#include "engine/ui/draw_list.hpp"

#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <string>

namespace engine {

class UiRenderer;

/// The outcome of creating the UI pass: the renderer, or why there is none.
struct UiRendererResult {
    std::unique_ptr<UiRenderer> renderer;
    std::string error; // empty on success; else the driver's message (a shader's info log)
};

class UiRenderer {
  public:
    /// Compiles the UI shader and makes the vertex buffer. Needs a current OpenGL 3.3 core context
    /// (or newer). A shader that fails to compile or link is reported in `error`, which is also
    /// written to standard error with the driver's info log.
    [[nodiscard]] static UiRendererResult create();

    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    /// Draws the quads of `list` in order over what the framebuffer holds, with depth testing and
    /// face culling off; both, and blending, are left as they were found. Uploads the glyph atlases
    /// that changed since the last draw. A 0 x 0 framebuffer (a minimised window) draws nothing.
    /// After the first frames, drawing the same amount of UI allocates nothing.
    void draw(const UiDrawList& list, glm::uvec2 framebuffer_size);

    /// The driver's largest texture side, which bounds the glyph cache's atlas pages.
    [[nodiscard]] std::uint32_t max_texture_size() const;

    struct Impl;

  private:
    explicit UiRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
