#pragma once
// Triangle meshes as plain data, and the builders for the engine's primitive shapes. Every builder
// emits counter-clockwise front faces (seen from outside), unit normals pointing out of the shape
// and texture coordinates in [0, 1]; flat faces get their own vertices so that edges stay sharp.

#include "engine/assets/assets.hpp"

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace engine {

/// An indexed triangle list. `positions`, `normals` and `uvs` run in parallel (one entry per
/// vertex); `indices` holds three vertex indices per triangle.
struct Mesh {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<std::uint32_t> indices;
};

/// An axis-aligned box given by its centre and half extents (all >= 0 for a non-empty box); the
/// collision world keeps its own boxes by corners (physics/aabb_tree.hpp).
struct CenteredAabb {
    glm::vec3 center{0.0f};
    glm::vec3 half_extents{0.0f};

    [[nodiscard]] glm::vec3 min() const { return center - half_extents; }
    [[nodiscard]] glm::vec3 max() const { return center + half_extents; }
};

/// A plane through the origin facing +Y, spanning [-half_size.x, half_size.x] along X and
/// [-half_size.y, half_size.y] along Z: one quad, 4 vertices and 2 triangles.
[[nodiscard]] Mesh plane_mesh(glm::vec2 half_size);

/// A box centred on the origin with full edge lengths `full_size`: 6 faces of 4 vertices each.
[[nodiscard]] Mesh box_mesh(glm::vec3 full_size);

/// A cylinder centred on the origin with its axis along Y, from -half_height to +half_height:
/// one segment along the height with `sides` faces around, and both end caps (a centre vertex
/// and a ring each). Precondition: sides >= 3.
[[nodiscard]] Mesh cylinder_mesh(float radius, float half_height, std::uint32_t sides = 32);

/// Adds a new mesh asset of the builder of the same name: `meshes.add(box_mesh(full_size))`, except
/// that while an equal shape made this way is still stored, the new asset shares its value and the
/// shape is not built again (a level of thousands of equal walls builds each shape once).
[[nodiscard]] Handle<Mesh> add_plane_mesh(Assets<Mesh>& meshes, glm::vec2 half_size);
[[nodiscard]] Handle<Mesh> add_box_mesh(Assets<Mesh>& meshes, glm::vec3 full_size);
[[nodiscard]] Handle<Mesh> add_cylinder_mesh(Assets<Mesh>& meshes, float radius, float half_height,
                                             std::uint32_t sides = 32);

/// A hash of the mesh's content, for sharing equal meshes (see `ContentShared` in the asset
/// store): the array sizes and every position, bit for bit.
[[nodiscard]] std::uint64_t content_hash(const Mesh& mesh);
/// True when both meshes hold the same arrays, bit for bit.
[[nodiscard]] bool same_content(const Mesh& a, const Mesh& b);

/// The smallest axis-aligned box around the mesh's positions in its own frame; an empty box at
/// the origin for a mesh without vertices.
[[nodiscard]] CenteredAabb compute_aabb(const Mesh& mesh);

} // namespace engine
