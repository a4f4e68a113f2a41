#include "engine/render/mesh.hpp"

#include "engine/core/check.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <glm/common.hpp>
#include <numbers>

namespace engine {

namespace {

// Appends one flat quad. Corners go counter-clockwise seen from the side `normal` points to.
void add_quad(Mesh& m, glm::vec3 normal, const glm::vec3 (&corners)[4]) {
    const auto base = static_cast<std::uint32_t>(m.positions.size());
    static constexpr glm::vec2 uv[4] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    for (int i = 0; i < 4; ++i) {
        m.positions.push_back(corners[i]);
        m.normals.push_back(normal);
        m.uvs.push_back(uv[i]);
    }
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) {
        m.indices.push_back(base + i);
    }
}

} // namespace

Mesh plane_mesh(glm::vec2 half_size) {
    Mesh m;
    const float x = half_size.x;
    const float z = half_size.y;
    // Seen from above (+Y) with -Z away from the viewer: near-left, near-right, far-right,
    // far-left.
    add_quad(m, {0.0f, 1.0f, 0.0f}, {{-x, 0.0f, z}, {x, 0.0f, z}, {x, 0.0f, -z}, {-x, 0.0f, -z}});
    return m;
}

Mesh box_mesh(glm::vec3 full_size) {
    Mesh m;
    const glm::vec3 h = full_size * 0.5f;
    m.positions.reserve(24);
    m.normals.reserve(24);
    m.uvs.reserve(24);
    m.indices.reserve(36);
    // Each face listed counter-clockwise as seen from outside, along its normal.
    add_quad(m, {0, 0, 1},
             {{-h.x, -h.y, h.z}, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}});
    add_quad(m, {0, 0, -1},
             {{h.x, -h.y, -h.z}, {-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {h.x, h.y, -h.z}});
    add_quad(m, {1, 0, 0},
             {{h.x, -h.y, h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}});
    add_quad(m, {-1, 0, 0},
             {{-h.x, -h.y, -h.z}, {-h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, h.y, -h.z}});
    add_quad(m, {0, 1, 0},
             {{-h.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z}});
    add_quad(m, {0, -1, 0},
             {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z}});
    return m;
}

Mesh cylinder_mesh(float radius, float half_height, std::uint32_t sides) {
    ENGINE_CHECK(sides >= 3, "a cylinder needs at least 3 sides");
    Mesh m;
    const std::uint32_t ring = sides + 1; // the seam vertex repeats so u runs from 0 to 1
    const std::size_t vertex_count = 2 * ring + 2 * (sides + 1);
    m.positions.reserve(vertex_count);
    m.normals.reserve(vertex_count);
    m.uvs.reserve(vertex_count);
    m.indices.reserve(std::size_t{sides} * 12);

    const auto angle = [sides](std::uint32_t i) {
        return 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(sides);
    };
    // Angle a puts a ring vertex at (sin a, cos a) in X-Z: a = 0 on +Z, growing towards +X.
    // Side wall: bottom ring then top ring.
    for (std::uint32_t level = 0; level < 2; ++level) {
        const float y = level == 0 ? -half_height : half_height;
        for (std::uint32_t i = 0; i < ring; ++i) {
            const float a = angle(i % sides);
            const glm::vec3 n{std::sin(a), 0.0f, std::cos(a)};
            m.positions.push_back({n.x * radius, y, n.z * radius});
            m.normals.push_back(n);
            m.uvs.push_back(
                {static_cast<float>(i) / static_cast<float>(sides), level == 0 ? 1.0f : 0.0f});
        }
    }
    for (std::uint32_t i = 0; i < sides; ++i) {
        const std::uint32_t b0 = i, b1 = i + 1, t0 = ring + i, t1 = ring + i + 1;
        // Going from angle i to i+1 moves from +Z towards +X: seen from outside that is to the
        // right, so (b0, b1, t1) is counter-clockwise.
        for (std::uint32_t v : {b0, b1, t1, b0, t1, t0}) {
            m.indices.push_back(v);
        }
    }
    // Caps: a centre vertex and a ring of their own, with the cap's flat normal.
    for (int cap = 0; cap < 2; ++cap) {
        const float y = cap == 0 ? half_height : -half_height;
        const glm::vec3 n{0.0f, cap == 0 ? 1.0f : -1.0f, 0.0f};
        const auto center = static_cast<std::uint32_t>(m.positions.size());
        m.positions.push_back({0.0f, y, 0.0f});
        m.normals.push_back(n);
        m.uvs.push_back({0.5f, 0.5f});
        for (std::uint32_t i = 0; i < sides; ++i) {
            const float a = angle(i);
            m.positions.push_back({std::sin(a) * radius, y, std::cos(a) * radius});
            m.normals.push_back(n);
            m.uvs.push_back({0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
        }
        for (std::uint32_t i = 0; i < sides; ++i) {
            const std::uint32_t a = center + 1 + i;
            const std::uint32_t b = center + 1 + (i + 1) % sides;
            // From above the ring runs clockwise (from +Z towards +X), so the top cap takes
            // (centre, a, b) and the bottom cap, seen from below, the reverse.
            if (cap == 0) {
                m.indices.insert(m.indices.end(), {center, a, b});
            } else {
                m.indices.insert(m.indices.end(), {center, b, a});
            }
        }
    }
    return m;
}

namespace {

// The makers of add_made's keys.
enum class Shape : std::uint32_t { Plane = 1, Box, Cylinder };

std::uint32_t bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

} // namespace

Handle<Mesh> add_plane_mesh(Assets<Mesh>& meshes, glm::vec2 half_size) {
    return meshes.add_made(
        {static_cast<std::uint32_t>(Shape::Plane), {bits(half_size.x), bits(half_size.y), 0}},
        [&] { return plane_mesh(half_size); });
}

Handle<Mesh> add_box_mesh(Assets<Mesh>& meshes, glm::vec3 full_size) {
    return meshes.add_made({static_cast<std::uint32_t>(Shape::Box),
                            {bits(full_size.x), bits(full_size.y), bits(full_size.z)}},
                           [&] { return box_mesh(full_size); });
}

Handle<Mesh> add_cylinder_mesh(Assets<Mesh>& meshes, float radius, float half_height,
                               std::uint32_t sides) {
    return meshes.add_made(
        {static_cast<std::uint32_t>(Shape::Cylinder), {bits(radius), bits(half_height), sides}},
        [&] { return cylinder_mesh(radius, half_height, sides); });
}

namespace {

template <typename V>
bool same_bits(const std::vector<V>& a, const std::vector<V>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(V)) == 0);
}

} // namespace

std::uint64_t content_hash(const Mesh& mesh) {
    // Word at a time: a mesh is hashed once, when it is added, but a level adds tens of thousands.
    // Normals, uvs and indices are left to same_content: meshes of one shape rarely differ there.
    std::uint64_t h = 0x9e3779b97f4a7c15ull;
    const auto mix = [&h](std::uint64_t word) {
        h = (h ^ word) * 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    };
    mix(mesh.positions.size());
    mix(mesh.normals.size());
    mix(mesh.uvs.size());
    mix(mesh.indices.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(mesh.positions.data());
    const std::size_t size = mesh.positions.size() * sizeof(glm::vec3);
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        mix(word);
    }
    if (i < size) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + i, size - i);
        mix(word);
    }
    return h;
}

bool same_content(const Mesh& a, const Mesh& b) {
    return same_bits(a.positions, b.positions) && same_bits(a.indices, b.indices) &&
           same_bits(a.normals, b.normals) && same_bits(a.uvs, b.uvs);
}

CenteredAabb compute_aabb(const Mesh& mesh) {
    if (mesh.positions.empty()) {
        return {};
    }
    glm::vec3 lo = mesh.positions.front();
    glm::vec3 hi = lo;
    for (const glm::vec3& p : mesh.positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

} // namespace engine
