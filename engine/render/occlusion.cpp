#include "engine/render/occlusion.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

constexpr float infinity = std::numeric_limits<float>::infinity();
// How far (in pixels) the CPU's rasterisation may stray from the GPU's: vertex positions are
// transformed in another order of operations and snapped to the driver's sub-pixel grid.
constexpr float coverage_margin_pixels = 0.5f;
constexpr float sample_margin_pixels = 0.125f;
constexpr float bounds_margin_pixels = 1.0f;

// A conservative allowance for depth rounding at clip w: the GPU interpolates window depth in
// floats and stores it in 24 bits, and a step there is about w^2 / near times that precision.
float depth_margin(float w, float near) {
    return 1e-3f + 1e-4f * w + 8e-7f * w * w / near;
}

} // namespace

void OcclusionBuffer::begin(const glm::mat4& view_projection, float near,
                            glm::uvec2 framebuffer_size, const OcclusionSettings& settings) {
    view_projection_ = view_projection;
    near_ = near;
    viewport_ = glm::vec2(framebuffer_size);
    // A cell's samples fit one 64-bit mask.
    const std::uint32_t cell = std::clamp<std::uint32_t>(settings.cell_pixels, 1, 8);
    cell_ = static_cast<float>(cell);
    width_ = (framebuffer_size.x + cell - 1) / cell;
    height_ = (framebuffer_size.y + cell - 1) / cell;
    const std::size_t cells = std::size_t{width_} * height_;
    depth_.assign(cells, infinity);
    partial_depth_.assign(cells, 0.0f);
    full_mask_ = cell * cell == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << (cell * cell)) - 1;
    // Samples past the framebuffer's edge (in the last row and column of cells) count as covered:
    // there is no pixel there to show anything. Worked out again only when the size changes.
    if (edge_mask_.size() != cells || edge_mask_size_ != framebuffer_size ||
        edge_mask_cell_ != cell) {
        edge_mask_size_ = framebuffer_size;
        edge_mask_cell_ = cell;
        edge_mask_.assign(cells, 0);
        for (std::uint32_t y = 0; y < height_; ++y) {
            for (std::uint32_t x = 0; x < width_; ++x) {
                std::uint64_t mask = 0;
                for (std::uint32_t sy = 0; sy < cell; ++sy) {
                    for (std::uint32_t sx = 0; sx < cell; ++sx) {
                        if (x * cell + sx >= framebuffer_size.x ||
                            y * cell + sy >= framebuffer_size.y) {
                            mask |= std::uint64_t{1} << (sy * cell + sx);
                        }
                    }
                }
                edge_mask_[std::size_t{y} * width_ + x] = mask;
            }
        }
    }
    partial_mask_ = edge_mask_;
}

ScreenBounds OcclusionBuffer::bounds_of(const CenteredAabb& box) const {
    ScreenBounds out;
    glm::vec2 lo(infinity), hi(-infinity);
    float nearest = infinity;
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 corner =
            box.center + glm::vec3((i & 1) != 0 ? 1.0f : -1.0f, (i & 2) != 0 ? 1.0f : -1.0f,
                                   (i & 4) != 0 ? 1.0f : -1.0f) *
                             box.half_extents;
        const glm::vec4 clip = view_projection_ * glm::vec4(corner, 1.0f);
        if (!(clip.w > near_)) {
            return out; // reaches the near plane or behind the camera: never hidden
        }
        const glm::vec2 window = (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * viewport_;
        lo = glm::min(lo, window);
        hi = glm::max(hi, window);
        nearest = std::min(nearest, clip.w);
    }
    out.in_front = true;
    out.nearest = nearest;
    lo -= bounds_margin_pixels;
    hi += bounds_margin_pixels;
    // Cells whose area the widened rectangle touches, clipped to the buffer.
    const float max_x = static_cast<float>(width_) - 1.0f,
                max_y = static_cast<float>(height_) - 1.0f;
    out.x0 = static_cast<int>(std::clamp(std::floor(lo.x / cell_), 0.0f, max_x + 1.0f));
    out.y0 = static_cast<int>(std::clamp(std::floor(lo.y / cell_), 0.0f, max_y + 1.0f));
    out.x1 = static_cast<int>(std::clamp(std::floor(hi.x / cell_), -1.0f, max_x));
    out.y1 = static_cast<int>(std::clamp(std::floor(hi.y / cell_), -1.0f, max_y));
    return out;
}

void OcclusionBuffer::add_occluder(std::span<const glm::vec3> positions,
                                   std::span<const std::uint32_t> indices, const glm::mat4& world,
                                   bool cull_back_faces) {
    const glm::mat4 to_clip = view_projection_ * world;
    const auto valid = [&](std::size_t t) {
        return indices[t] < positions.size() && indices[t + 1] < positions.size() &&
               indices[t + 2] < positions.size();
    };
    const auto clip = [&](std::uint32_t i) { return to_clip * glm::vec4(positions[i], 1.0f); };
    std::size_t t = 0;
    while (t + 2 < indices.size()) {
        if (!valid(t)) {
            t += 3;
            continue;
        }
        const std::uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        // Two triangles (a, b, c) and (a, c, d), as quads are commonly cut: drawn as one, since
        // a cell along the diagonal lies wholly inside neither half.
        if (t + 5 < indices.size() && valid(t + 3) && indices[t + 3] == a && indices[t + 4] == c) {
            const glm::vec4 quad[4] = {clip(a), clip(b), clip(c), clip(indices[t + 5])};
            add_polygon(quad, 4, cull_back_faces);
            t += 6;
            continue;
        }
        const glm::vec4 triangle[3] = {clip(a), clip(b), clip(c)};
        add_polygon(triangle, 3, cull_back_faces);
        t += 3;
    }
}

void OcclusionBuffer::add_polygon(const glm::vec4* clip, int n, bool cull_back_faces) {
    glm::vec3 p[4];
    for (int i = 0; i < n; ++i) {
        if (!(clip[i].w > near_)) {
            return; // clipped by the near plane: what the GPU keeps of it is not worth working out
        }
        p[i] =
            glm::vec3((glm::vec2(clip[i]) / clip[i].w * 0.5f + 0.5f) * viewport_, 1.0f / clip[i].w);
    }
    // 1/w is affine across the window over each triangle; a quad may bend a little along its
    // diagonal, so it takes the farther of its two halves' planes (the halves the GPU draws, so
    // taken before any reordering below).
    struct Plane {
        float q0, dx, dy, x0, y0;
        [[nodiscard]] float at(float x, float y) const {
            return q0 + dx * (x - x0) + dy * (y - y0);
        }
    };
    const auto plane = [](glm::vec3 a, glm::vec3 b, glm::vec3 c) {
        const glm::vec3 u = b - a, v = c - a;
        const glm::vec3 normal = glm::cross(u, v);
        return Plane{a.z, -normal.x / normal.z, -normal.y / normal.z, a.x, a.y};
    };
    const Plane plane0 = plane(p[0], p[1], p[2]);
    const Plane plane1 = n == 4 ? plane(p[0], p[2], p[3]) : plane0;

    // Window y runs up as GL's does, so counter-clockwise (positive area) is a front face.
    const auto cross = [](glm::vec3 o, glm::vec3 u, glm::vec3 v) {
        return (u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x);
    };
    float area = 0.0f;
    for (int i = 0; i < n; ++i) {
        area += p[i].x * p[(i + 1) % n].y - p[(i + 1) % n].x * p[i].y;
    }
    if (area < 0.0f && !cull_back_faces) {
        std::reverse(p, p + n);
        area = -area;
    }
    if (!(area > 1e-6f)) {
        return; // a back face, or edge-on
    }
    for (int i = 0; i < n; ++i) {
        if (!(cross(p[i], p[(i + 1) % n], p[(i + 2) % n]) > 0.0f)) {
            if (n == 4) {
                // Not convex on screen: the two halves on their own.
                const glm::vec4 first[3] = {clip[0], clip[1], clip[2]};
                const glm::vec4 second[3] = {clip[0], clip[2], clip[3]};
                add_polygon(first, 3, cull_back_faces);
                add_polygon(second, 3, cull_back_faces);
            }
            return;
        }
    }

    // Cells the polygon's box touches.
    float lo_x = p[0].x, hi_x = p[0].x, lo_y = p[0].y, hi_y = p[0].y;
    for (int i = 1; i < n; ++i) {
        lo_x = std::min(lo_x, p[i].x);
        hi_x = std::max(hi_x, p[i].x);
        lo_y = std::min(lo_y, p[i].y);
        hi_y = std::max(hi_y, p[i].y);
    }
    const float last_x = static_cast<float>(width_) - 1.0f;
    const float last_y = static_cast<float>(height_) - 1.0f;
    const int cx0 = static_cast<int>(std::clamp(std::floor(lo_x / cell_), 0.0f, last_x + 1.0f));
    const int cy0 = static_cast<int>(std::clamp(std::floor(lo_y / cell_), 0.0f, last_y + 1.0f));
    const int cx1 = static_cast<int>(std::clamp(std::floor(hi_x / cell_), -1.0f, last_x));
    const int cy1 = static_cast<int>(std::clamp(std::floor(hi_y / cell_), -1.0f, last_y));
    if (cx1 < cx0 || cy1 < cy0) {
        return;
    }

    // Edge functions, positive inside. A point counts as inside only with the margin to spare
    // (the L1 length of the edge's gradient times the margin): a cell whose four corners are
    // inside lies inside with the cell margin all round, a sample with the sample margin.
    struct Edge {
        float ex, ey, ox, oy, cell_need, sample_need;
        [[nodiscard]] float at(float x, float y) const { return ex * (y - oy) - ey * (x - ox); }
    };
    Edge edges[4];
    for (int i = 0; i < n; ++i) {
        const glm::vec3 from = p[i], to = p[(i + 1) % n];
        const float ex = to.x - from.x, ey = to.y - from.y;
        const float l1 = (std::abs(ex) + std::abs(ey)) * 1.0001f;
        edges[i] = {ex, ey, from.x, from.y, coverage_margin_pixels * l1, sample_margin_pixels * l1};
    }

    const int corners_x = cx1 - cx0 + 2, corners_y = cy1 - cy0 + 2;
    inside_.resize(static_cast<std::size_t>(corners_x) * static_cast<std::size_t>(corners_y));
    corner_inverse_w_.resize(inside_.size());
    for (int j = 0; j < corners_y; ++j) {
        const float y = static_cast<float>(cy0 + j) * cell_;
        for (int i = 0; i < corners_x; ++i) {
            const float x = static_cast<float>(cx0 + i) * cell_;
            // Bits 0-3: the corner passes edge e with the sample margin; bit 4: it passes
            // every edge with the cell margin.
            unsigned bits = 16u;
            for (int e = 0; e < n; ++e) {
                const float value = edges[e].at(x, y);
                bits |= value >= edges[e].sample_need ? 1u << e : 0u;
                bits &= value >= edges[e].cell_need ? 31u : 15u;
            }
            const std::size_t k = static_cast<std::size_t>(j) * corners_x + i;
            inside_[k] = static_cast<std::uint8_t>(bits);
            corner_inverse_w_[k] = std::min(plane0.at(x, y), plane1.at(x, y));
        }
    }
    const int pixels = static_cast<int>(cell_);
    const unsigned all_edges = (1u << n) - 1u;
    for (int j = 0; j + 1 < corners_y; ++j) {
        for (int i = 0; i + 1 < corners_x; ++i) {
            const std::size_t k = static_cast<std::size_t>(j) * corners_x + i;
            const std::size_t up = k + static_cast<std::size_t>(corners_x);
            // The plane's farthest point over the cell is at a corner.
            const float inverse_w = std::min({corner_inverse_w_[k], corner_inverse_w_[k + 1],
                                              corner_inverse_w_[up], corner_inverse_w_[up + 1]});
            if (!(inverse_w > 0.0f)) {
                continue;
            }
            const float depth = 1.0f / inverse_w * 1.00001f;
            const std::size_t c =
                static_cast<std::size_t>(cy0 + j) * width_ + static_cast<std::size_t>(cx0 + i);
            if (!(depth < depth_[c])) {
                continue; // something nearer already covers the whole cell
            }
            if ((inside_[k] & inside_[k + 1] & inside_[up] & inside_[up + 1] & 16u) != 0) {
                depth_[c] = depth;
                continue;
            }
            // An edge that no corner passes passes no sample inside the cell either (the edge
            // function is linear and the samples lie between the corners): nothing covered.
            if (((inside_[k] | inside_[k + 1] | inside_[up] | inside_[up + 1]) & all_edges) !=
                all_edges) {
                continue;
            }
            // Partly covered: gather the samples (pixel centres) it covers, with those of earlier
            // polygons, until they make up the whole cell, which then holds the farthest depth
            // among them. Two walls that meet in a cell hide it together.
            const float x0 = static_cast<float>(cx0 + i) * cell_ + 0.5f;
            const float y0 = static_cast<float>(cy0 + j) * cell_ + 0.5f;
            std::uint64_t mask = 0;
            for (int sy = 0; sy < pixels; ++sy) {
                for (int sx = 0; sx < pixels; ++sx) {
                    const float x = x0 + static_cast<float>(sx), y = y0 + static_cast<float>(sy);
                    bool in = true;
                    for (int e = 0; e < n && in; ++e) {
                        in = edges[e].at(x, y) >= edges[e].sample_need;
                    }
                    if (in) {
                        mask |= std::uint64_t{1} << (sy * pixels + sx);
                    }
                }
            }
            if (mask == 0) {
                continue;
            }
            partial_mask_[c] |= mask;
            partial_depth_[c] = std::max(partial_depth_[c], depth);
            if (partial_mask_[c] == full_mask_) {
                depth_[c] = std::min(depth_[c], partial_depth_[c]);
                partial_mask_[c] = edge_mask_[c];
                partial_depth_[c] = 0.0f;
            }
        }
    }
}

bool OcclusionBuffer::hides(const ScreenBounds& bounds) const {
    if (!bounds.in_front) {
        return false;
    }
    for (int y = bounds.y0; y <= bounds.y1; ++y) {
        const float* row = &depth_[static_cast<std::size_t>(y) * width_];
        for (int x = bounds.x0; x <= bounds.x1; ++x) {
            const float held = row[x];
            if (!(held + depth_margin(held, near_) < bounds.nearest)) {
                return false;
            }
        }
    }
    return true;
}

std::size_t OcclusionBuffer::cull(std::span<const OcclusionDraw> draws,
                                  const glm::mat4& view_projection, float near,
                                  glm::uvec2 framebuffer_size, const OcclusionSettings& settings,
                                  std::vector<std::uint8_t>& hidden) {
    begin(view_projection, near, framebuffer_size, settings);
    hidden.assign(draws.size(), 0);
    bounds_.resize(draws.size());
    occluders_.clear();
    for (std::size_t i = 0; i < draws.size(); ++i) {
        bounds_[i] = bounds_of(draws[i].bounds);
        if (draws[i].occluder && draws[i].world != nullptr && bounds_[i].in_front &&
            bounds_[i].cells() >= settings.min_occluder_cells) {
            occluders_.push_back(static_cast<std::uint32_t>(i));
        }
    }
    // The nearest first: they hide the most for what they cost. Ties keep the draws' order.
    const auto nearer = [this](std::uint32_t a, std::uint32_t b) {
        return bounds_[a].nearest != bounds_[b].nearest ? bounds_[a].nearest < bounds_[b].nearest
                                                        : a < b;
    };
    if (occluders_.size() > settings.max_occluders) {
        std::nth_element(occluders_.begin(), occluders_.begin() + settings.max_occluders,
                         occluders_.end(), nearer);
        occluders_.resize(settings.max_occluders);
    }
    // Near to far, and an occluder that nearer ones already hide adds nothing.
    std::sort(occluders_.begin(), occluders_.end(), nearer);
    for (const std::uint32_t i : occluders_) {
        if (!hides(bounds_[i])) {
            add_occluder(draws[i].positions, draws[i].indices, *draws[i].world,
                         draws[i].cull_back_faces);
        }
    }
    std::size_t count = 0;
    for (std::size_t i = 0; i < draws.size(); ++i) {
        if (hides(bounds_[i])) {
            hidden[i] = 1;
            ++count;
        }
    }
    return count;
}

} // namespace engine
