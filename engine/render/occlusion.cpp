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
    const std::uint32_t cell = std::max<std::uint32_t>(settings.cell_pixels, 1);
    cell_ = static_cast<float>(cell);
    width_ = (framebuffer_size.x + cell - 1) / cell;
    height_ = (framebuffer_size.y + cell - 1) / cell;
    depth_.assign(std::size_t{width_} * height_, infinity);
}

ScreenBounds OcclusionBuffer::bounds_of(const Aabb& box) const {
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
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        if (indices[i] >= positions.size() || indices[i + 1] >= positions.size() ||
            indices[i + 2] >= positions.size()) {
            continue;
        }
        add_triangle(to_clip * glm::vec4(positions[indices[i]], 1.0f),
                     to_clip * glm::vec4(positions[indices[i + 1]], 1.0f),
                     to_clip * glm::vec4(positions[indices[i + 2]], 1.0f), cull_back_faces);
    }
}

void OcclusionBuffer::add_triangle(glm::vec4 a, glm::vec4 b, glm::vec4 c, bool cull_back_faces) {
    if (!(a.w > near_ && b.w > near_ && c.w > near_)) {
        return; // clipped by the near plane: what the GPU keeps of it is not worth working out
    }
    const auto to_window = [this](glm::vec4 p) {
        return glm::vec3((glm::vec2(p) / p.w * 0.5f + 0.5f) * viewport_, 1.0f / p.w);
    };
    glm::vec3 p0 = to_window(a), p1 = to_window(b), p2 = to_window(c);
    // Window y runs up as GL's does, so counter-clockwise (positive area) is a front face.
    float area = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
    if (area < 0.0f && !cull_back_faces) {
        std::swap(p1, p2);
        area = -area;
    }
    if (!(area > 1e-6f)) {
        return; // a back face, or edge-on
    }

    // Cells wholly inside the triangle's box.
    const float lo_x = std::min({p0.x, p1.x, p2.x}), hi_x = std::max({p0.x, p1.x, p2.x});
    const float lo_y = std::min({p0.y, p1.y, p2.y}), hi_y = std::max({p0.y, p1.y, p2.y});
    const int cx0 = std::max(0, static_cast<int>(std::ceil(lo_x / cell_)));
    const int cy0 = std::max(0, static_cast<int>(std::ceil(lo_y / cell_)));
    const int cx1 =
        std::min(static_cast<int>(width_), static_cast<int>(std::floor(hi_x / cell_))) - 1;
    const int cy1 =
        std::min(static_cast<int>(height_), static_cast<int>(std::floor(hi_y / cell_))) - 1;
    if (cx1 < cx0 || cy1 < cy0) {
        return;
    }

    // Edge functions, positive inside. A corner counts as inside only with the margin to spare,
    // so a cell whose four corners are inside lies inside with the margin all round.
    struct Edge {
        float ex, ey, ox, oy, need;
        [[nodiscard]] float at(float x, float y) const { return ex * (y - oy) - ey * (x - ox); }
    };
    const auto edge = [](glm::vec3 from, glm::vec3 to) {
        const float ex = to.x - from.x, ey = to.y - from.y;
        return Edge{ex, ey, from.x, from.y,
                    coverage_margin_pixels * (std::abs(ex) + std::abs(ey)) * 1.0001f};
    };
    const Edge e01 = edge(p0, p1), e12 = edge(p1, p2), e20 = edge(p2, p0);

    const int corners_x = cx1 - cx0 + 2, corners_y = cy1 - cy0 + 2;
    inside_.resize(static_cast<std::size_t>(corners_x) * static_cast<std::size_t>(corners_y));
    corner_inverse_w_.resize(inside_.size());
    for (int j = 0; j < corners_y; ++j) {
        const float y = static_cast<float>(cy0 + j) * cell_;
        for (int i = 0; i < corners_x; ++i) {
            const float x = static_cast<float>(cx0 + i) * cell_;
            const float w0 = e12.at(x, y), w1 = e20.at(x, y), w2 = e01.at(x, y);
            const std::size_t k = static_cast<std::size_t>(j) * corners_x + i;
            inside_[k] = w0 >= e12.need && w1 >= e20.need && w2 >= e01.need ? 1 : 0;
            // 1/w is affine across the window: the barycentric blend of the corners' values.
            corner_inverse_w_[k] = (w0 * p0.z + w1 * p1.z + w2 * p2.z) / area;
        }
    }
    for (int j = 0; j + 1 < corners_y; ++j) {
        for (int i = 0; i + 1 < corners_x; ++i) {
            const std::size_t k = static_cast<std::size_t>(j) * corners_x + i;
            const std::size_t up = k + static_cast<std::size_t>(corners_x);
            if ((inside_[k] & inside_[k + 1] & inside_[up] & inside_[up + 1]) == 0) {
                continue;
            }
            // Over a cell wholly inside the plane the farthest point is at a corner.
            const float inverse_w = std::min({corner_inverse_w_[k], corner_inverse_w_[k + 1],
                                              corner_inverse_w_[up], corner_inverse_w_[up + 1]});
            if (!(inverse_w > 0.0f)) {
                continue;
            }
            float& cell = depth_[static_cast<std::size_t>(cy0 + j) * width_ +
                                 static_cast<std::size_t>(cx0 + i)];
            cell = std::min(cell, 1.0f / inverse_w * 1.00001f);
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
    for (const std::uint32_t i : occluders_) {
        add_occluder(draws[i].positions, draws[i].indices, *draws[i].world,
                     draws[i].cull_back_faces);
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
