#pragma once
// The OpenGL renderer. It mirrors the mesh and material stores on the GPU (created when an asset
// appears, freed when the store frees it) and draws one RenderScene a frame: culled on the CPU
// against the camera's frustum and against the nearest opaque surfaces (a conservative occlusion
// test that never changes a pixel), opaque surfaces first, then alpha-blended ones back to front,
// shaded with metallic-roughness PBR under the directional and ambient lights, exposed for
// daylight, tonemapped and written to the sRGB framebuffer.
//
// Every call needs the GL context of the window it draws into current on the calling thread. No
// GL type appears here.

#include "engine/assets/assets.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/render_scene.hpp"

#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Renderer;

struct RendererResult {
    std::unique_ptr<Renderer> renderer;
    std::string error; // empty on success; else the driver's message (a shader log, a version)
};

/// What the last frame did, for benchmarks and tests.
struct RenderStats {
    std::uint32_t draws = 0;       // draws in the scene
    std::uint32_t culled = 0;      // of those, not drawn: outside the view, hidden, or missing
                                   // their assets
    std::uint32_t occluded = 0;    // of the culled, inside the view but hidden by nearer ones
    std::uint32_t draw_calls = 0;  // GL draw calls issued for them
    std::uint32_t blended = 0;     // draws in the blended pass
    std::uint32_t gpu_meshes = 0;  // distinct vertex/index ranges resident
    std::uint32_t mesh_assets = 0; // mesh assets mirrored
    std::uint32_t materials = 0;   // material assets mirrored
};

class Renderer {
  public:
    /// Sets up the GL state, compiles the shaders and makes the shared buffers. Needs a current
    /// OpenGL 3.3 core context (or newer).
    [[nodiscard]] static RendererResult create();

    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Brings the GPU copies up to date with the store: uploads added and modified meshes, frees
    /// removed ones. Turns the store's event tracking on; the first call also takes in the assets
    /// that were there before. Mesh assets that share their stored value share one GPU copy.
    void sync_meshes(Assets<Mesh>& meshes);
    /// The same for materials.
    void sync_materials(Assets<StandardMaterial>& materials);

    /// Occlusion culling, on unless turned off. Off, every draw inside the frustum is drawn; the
    /// picture is the same either way.
    void set_occlusion_culling(bool on);

    /// Draws `scene` into the current framebuffer of `framebuffer_size` pixels. A 0 x 0 size
    /// (a minimised window) draws nothing. Draws whose mesh or material is not mirrored are
    /// skipped.
    void render(const RenderScene& scene, glm::uvec2 framebuffer_size);

    /// Reads the framebuffer drawn into by the last `render` (before it is presented) as RGBA8
    /// rows, top row first. Meant for tests and screenshots; it stalls the pipeline.
    void read_pixels(glm::uvec2 size, std::vector<std::uint8_t>& rgba) const;

    [[nodiscard]] const RenderStats& stats() const;

    struct Impl;

  private:
    explicit Renderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
