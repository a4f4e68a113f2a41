#pragma once
// Occlusion culling on the CPU, conservative: a small depth buffer of the nearest large opaque
// occluders, and a test of each draw's bounds against it. A draw is skipped only when every pixel
// that its bounds can reach already holds an opaque surface nearer than the nearest point of those
// bounds, so the depth test would have rejected every fragment of it: the frame is the same with
// culling on or off, it only costs less.
//
// Conservative both ways round. An occluder marks a cell of the buffer only where its triangles
// (or quads, two triangles that share a diagonal) cover every pixel centre of the cell, with a
// margin against rounding, at the farthest depth they have over the cell; polygons that each cover
// part of a cell (two walls meeting in it) mark it together once their samples make up the cell,
// at the farthest of their depths. Only triangles that the GPU draws count (front faces of
// back-face-culled materials), and only wholly in front of the near plane. A draw's bounds cover
// every cell they touch (widened by a pixel), at the depth of their nearest corner, and a depth
// margin covers the rounding of the depth buffer. The culler knows
// meshes, poses and bounds, nothing of what they show.

#include "engine/render/mesh.hpp"

#include <cstddef>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <span>
#include <vector>

namespace engine {

struct OcclusionSettings {
    std::uint32_t cell_pixels = 8; // one cell of the buffer covers this many pixels square (<= 8)
    std::uint32_t max_occluders = 256; // the nearest ones; farther ones hide less and cost as much
    float min_occluder_cells = 12.0f;  // bounds smaller on screen than this hide too little
};

/// A draw as the culler sees it: its world bounds and, when it is opaque, its triangles.
struct OcclusionDraw {
    CenteredAabb bounds;                    // world space, around the whole mesh
    const glm::mat4* world = nullptr;       // the mesh's pose; needed for occluders
    std::span<const glm::vec3> positions;   // the mesh in its own frame
    std::span<const std::uint32_t> indices; // three per triangle
    bool occluder = false;                  // opaque, so it may hide what lies behind it
    bool cull_back_faces = true;            // the GPU draws only its front faces
};

/// Where a box lands in the buffer: the cells it may reach and its nearest depth.
struct ScreenBounds {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1; // inclusive cell range; empty when x1 < x0
    float nearest = 0.0f;                 // the smallest clip w of the box's corners
    bool in_front = false;                // wholly beyond the near plane
    [[nodiscard]] float cells() const {
        return x1 < x0 || y1 < y0 ? 0.0f : static_cast<float>((x1 - x0 + 1) * (y1 - y0 + 1));
    }
};

class OcclusionBuffer {
  public:
    /// Marks in `hidden` (resized to one entry per draw) the draws that the nearest large
    /// occluders among `draws` hide, and returns how many: begins the frame, draws the occluders,
    /// tests every draw. `draws` are those that passed the frustum.
    std::size_t cull(std::span<const OcclusionDraw> draws, const glm::mat4& view_projection,
                     float near, glm::uvec2 framebuffer_size, const OcclusionSettings& settings,
                     std::vector<std::uint8_t>& hidden);

    /// Clears the buffer for a frame seen through `view_projection` (a perspective projection
    /// whose near plane lies at clip w = `near`) and drawn at `framebuffer_size` pixels.
    void begin(const glm::mat4& view_projection, float near, glm::uvec2 framebuffer_size,
               const OcclusionSettings& settings);

    [[nodiscard]] ScreenBounds bounds_of(const CenteredAabb& world_box) const;

    /// Draws the triangles of a mesh at `world` into the buffer.
    void add_occluder(std::span<const glm::vec3> positions, std::span<const std::uint32_t> indices,
                      const glm::mat4& world, bool cull_back_faces);

    /// True when everything inside `bounds` lies behind what the buffer holds. Bounds without a
    /// cell on screen are hidden: nothing of them reaches a pixel.
    [[nodiscard]] bool hides(const ScreenBounds& bounds) const;

    [[nodiscard]] glm::uvec2 size() const { return {width_, height_}; }
    /// The depth a cell holds (clip w); infinity where nothing is drawn.
    [[nodiscard]] float depth_at(std::uint32_t x, std::uint32_t y) const {
        return depth_[std::size_t{y} * width_ + x];
    }

  private:
    // A convex polygon of 3 or 4 clip-space corners, in the mesh's winding.
    void add_polygon(const glm::vec4* clip, int n, bool cull_back_faces);

    glm::mat4 view_projection_{1.0f};
    float near_ = 0.1f;
    glm::vec2 viewport_{0.0f};
    float cell_ = 4.0f;
    std::uint32_t width_ = 0, height_ = 0;
    std::vector<float> depth_; // width_ x height_, row 0 at the bottom: wholly covered up to this
    // Samples of a cell covered by polygons that each cover only part of it, and the farthest
    // depth among them; once they make up the cell they fold into depth_.
    std::vector<std::uint64_t> partial_mask_;
    std::vector<float> partial_depth_;
    std::vector<std::uint64_t> edge_mask_; // samples past the framebuffer, per cell
    glm::uvec2 edge_mask_size_{0u};
    std::uint32_t edge_mask_cell_ = 0;
    std::uint64_t full_mask_ = 0;
    std::vector<std::uint8_t> inside_;     // scratch: polygon coverage of cell corners
    std::vector<float> corner_inverse_w_;  // scratch: 1/w of the polygon's plane at the corners
    std::vector<ScreenBounds> bounds_;     // scratch of cull: per draw
    std::vector<std::uint32_t> occluders_; // scratch of cull: the chosen occluders
};

} // namespace engine
