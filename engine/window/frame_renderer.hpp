#pragma once
// One frame on screen: the 3D pass over what the world holds, then the UI overlays on top. It owns
// the GPU side of both passes and the per-frame buffers they fill, which keep their capacity from
// frame to frame. Created and used with the window's GL context current.

#include "engine/ecs/world.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/ui_renderer.hpp"

#include <glm/vec2.hpp>
#include <memory>
#include <string>

namespace engine {

class FrameRenderer;

struct FrameRendererResult {
    std::unique_ptr<FrameRenderer> renderer;
    std::string error; // empty on success
};

class FrameRenderer {
  public:
    [[nodiscard]] static FrameRendererResult create();

    ~FrameRenderer();
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    /// Mirrors the mesh and material stores, then draws the world's scene and its UI into the
    /// current framebuffer of `framebuffer_size` pixels. The UI fills that framebuffer, with
    /// `ui_scale` physical pixels per logical pixel. A 0 x 0 framebuffer draws nothing.
    void draw(World& world, glm::uvec2 framebuffer_size, float ui_scale);

    [[nodiscard]] const Renderer& scene_renderer() const;

    struct Impl;

  private:
    explicit FrameRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
