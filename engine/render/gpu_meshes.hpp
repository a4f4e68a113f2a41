#pragma once
// The GPU side of the mesh store: one shared vertex buffer and one shared index buffer, cut into
// ranges by a RangeAllocator and doubled when full, and the table from mesh assets to ranges.
// The mesh store keeps one copy of each distinct content (see `ContentShared`), and mesh assets
// that point at one copy share one range: a level that gives every wall its own mesh asset of one
// of a few shapes uploads, and looks at the vertices of, only those few shapes. Indices are stored
// absolute (pointing into the shared vertex buffer), so meshes that lie side by side in the index
// buffer draw as one range.
//
// Engine-internal: the renderer owns one and calls it with its GL context current. No GL type
// appears here; GL object names are plain unsigned integers.

#include "engine/assets/assets.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/range_allocator.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

/// Floats per vertex in the shared buffer: position, normal, uv, and the draw slot of the mesh's
/// range (which the vertex shader reads for meshes drawn once in a frame).
inline constexpr std::size_t floats_per_vertex = 9;

/// One vertex/index range of the shared buffers; mesh assets of one stored value share it.
struct GpuMesh {
    std::uint64_t vertex_offset = 0, vertex_count = 0; // in vertices
    std::uint64_t index_offset = 0, index_count = 0;   // in indices
    CenteredAabb aabb;                                 // in the mesh's own frame
    std::uint32_t refs = 0;                            // mesh assets that use the range
    std::shared_ptr<const Mesh> data;                  // the store's value: its CPU copy
};

class GpuMeshes {
  public:
    static constexpr std::uint32_t npos = UINT32_MAX;

    GpuMeshes() = default;
    ~GpuMeshes();
    GpuMeshes(const GpuMeshes&) = delete;
    GpuMeshes& operator=(const GpuMeshes&) = delete;

    /// Makes the buffers, with room for a level's worth of small meshes, and the vertex layout.
    void create();

    /// Brings the GPU copies up to date with the store: uploads added and modified meshes, frees
    /// removed ones. Turns the store's event tracking on; the first call also takes in the assets
    /// that were there before.
    void sync(Assets<Mesh>& meshes);

    /// The range of a mirrored mesh asset, or npos.
    [[nodiscard]] std::uint32_t gpu_mesh_of(AssetId<Mesh> id) const;
    [[nodiscard]] const GpuMesh& operator[](std::uint32_t gpu) const { return gpu_meshes_[gpu]; }
    /// Every range index is below this; it is also the number of draw slots the ranges name.
    [[nodiscard]] std::size_t slots() const { return gpu_meshes_.size(); }
    /// Distinct ranges resident.
    [[nodiscard]] std::uint32_t resident() const {
        return static_cast<std::uint32_t>(gpu_meshes_.size() - free_gpu_meshes_.size());
    }
    /// Mesh assets mirrored.
    [[nodiscard]] std::uint32_t assets() const { return mesh_assets_; }
    /// The vertex array object that reads the shared buffers.
    [[nodiscard]] unsigned int vertex_array() const { return vao_; }

  private:
    struct MeshSlot {
        std::uint32_t generation = 0;
        std::uint32_t gpu = npos;
    };

    void bind_vertex_layout();
    void release_slot_mesh(MeshSlot& slot);
    void upload_mesh(AssetId<Mesh> id, std::shared_ptr<const Mesh> mesh);
    void remove_mesh(AssetId<Mesh> id);

    unsigned int vao_ = 0;
    unsigned int vertex_buffer_ = 0, index_buffer_ = 0;
    RangeAllocator vertices_, indices_;
    std::vector<GpuMesh> gpu_meshes_;
    std::vector<std::uint32_t> free_gpu_meshes_;
    std::unordered_map<const Mesh*, std::uint32_t> gpu_by_data_;
    std::vector<MeshSlot> mesh_slots_; // by asset index
    std::uint32_t mesh_assets_ = 0;
    bool primed_ = false;
    std::vector<float> vertex_scratch_;
    std::vector<std::uint32_t> index_scratch_;
};

} // namespace engine
