#pragma once
// The GPU side of the material store: a table of every material's shading parameters in one
// buffer texture, two texels a material (linear base colour with alpha, then perceptual roughness,
// metallic and reflectance) at the material's asset index, so a draw names its material by that
// index alone. Changes are gathered and uploaded as one dirty span per sync.
//
// Engine-internal: the renderer owns one and calls it with its GL context current. No GL type
// appears here.

#include "engine/assets/assets.hpp"
#include "engine/render/material.hpp"

#include <cstddef>
#include <cstdint>
#include <glm/vec4.hpp>
#include <vector>

namespace engine {

/// What the frame pass needs of a material besides its table entry.
struct GpuMaterial {
    std::uint32_t generation = 0;
    bool live = false;
    bool blend = false;
    bool cull_back_faces = true;
};

class GpuMaterials {
  public:
    /// Texels a material takes in the table.
    static constexpr std::size_t texels_per_material = 2;

    GpuMaterials() = default;
    ~GpuMaterials();
    GpuMaterials(const GpuMaterials&) = delete;
    GpuMaterials& operator=(const GpuMaterials&) = delete;

    /// Makes the table's buffer and its buffer texture.
    void create();

    /// Brings the table up to date with the store and uploads what changed. Turns the store's
    /// event tracking on; the first call also takes in the assets that were there before.
    void sync(Assets<StandardMaterial>& materials);

    /// The mirrored material of `id`, or null when it is not (or no longer) mirrored.
    [[nodiscard]] const GpuMaterial* material_of(AssetId<StandardMaterial> id) const;
    /// Material assets mirrored.
    [[nodiscard]] std::uint32_t assets() const { return material_assets_; }
    /// The buffer texture the fragment shader reads the table from.
    [[nodiscard]] unsigned int texture() const { return texture_; }

  private:
    void upload_material(AssetId<StandardMaterial> id, const StandardMaterial& m);
    void remove_material(AssetId<StandardMaterial> id);
    void mark_dirty(std::size_t slot);
    void flush();

    unsigned int buffer_ = 0, texture_ = 0;
    std::size_t buffer_texels_ = 0;  // allocated size of buffer_
    std::vector<GpuMaterial> slots_; // by asset index
    std::vector<glm::vec4> table_;   // texels_per_material per slot
    std::size_t dirty_begin_ = SIZE_MAX, dirty_end_ = 0;
    std::uint32_t material_assets_ = 0;
    bool primed_ = false;
};

} // namespace engine
