/*
 * Mirrors the material store into a CPU table and copies the changed part to a buffer texture.
 * Each sync turns store events into upload_material and remove_material calls, which edit the
 * slots and the table and widen the dirty range; flush then sends that range in one upload. create
 * must run before the first sync, because flush writes into the buffer made there.
 */
#include "engine/render/gpu_materials.hpp"

#include <algorithm>
#include <epoxy/gl.h>

namespace engine {

GpuMaterials::~GpuMaterials() {
    glDeleteBuffers(1, &buffer_);
    glDeleteTextures(1, &texture_);
}

void GpuMaterials::create() {
    glGenBuffers(1, &buffer_);
    glGenTextures(1, &texture_);
    // A buffer texture needs storage before it can be attached.
    buffer_texels_ = 1024;
    glBindBuffer(GL_TEXTURE_BUFFER, buffer_);
    glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(buffer_texels_ * sizeof(glm::vec4)),
                 nullptr, GL_DYNAMIC_DRAW);
    glBindTexture(GL_TEXTURE_BUFFER, texture_);
    glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, buffer_);
    glBindTexture(GL_TEXTURE_BUFFER, 0);
}

// The range is half open and covers everything between the slots touched: marking 3 and then 7
// uploads 3 to 7, including unchanged entries, in exchange for a single call.
void GpuMaterials::mark_dirty(std::size_t slot) {
    dirty_begin_ = std::min(dirty_begin_, slot);
    dirty_end_ = std::max(dirty_end_, slot + 1);
}

void GpuMaterials::upload_material(AssetId<StandardMaterial> id, const StandardMaterial& m) {
    // Slots and table grow together, so a slot's texels exist whenever the slot does. The
    // reference below is taken after the resize, which may move the elements.
    if (id.index >= slots_.size()) {
        slots_.resize(id.index + 1);
        table_.resize(slots_.size() * texels_per_material);
    }
    GpuMaterial& slot = slots_[id.index];
    // Changing a material that is already mirrored must not count it twice.
    if (!slot.live) {
        ++material_assets_;
    }
    slot = {id.generation, true, m.alpha_mode == AlphaMode::Blend, m.cull_back_faces};
    glm::vec4 base = m.base_color.to_linear();
    // An opaque material ignores the alpha of its colour, so the shader reads 1.
    if (m.alpha_mode == AlphaMode::Opaque) {
        base.a = 1.0f;
    }
    table_[id.index * texels_per_material] = base;
    table_[id.index * texels_per_material + 1] =
        glm::vec4(m.perceptual_roughness, m.metallic, m.reflectance, 0.0f);
    mark_dirty(id.index);
}

void GpuMaterials::remove_material(AssetId<StandardMaterial> id) {
    if (id.index < slots_.size() && slots_[id.index].live &&
        slots_[id.index].generation == id.generation) {
        // The texels stay as they are: material_of no longer returns the slot, and the next
        // material at this index overwrites them.
        slots_[id.index].live = false;
        --material_assets_;
    }
}

const GpuMaterial* GpuMaterials::material_of(AssetId<StandardMaterial> id) const {
    if (id.index >= slots_.size()) {
        return nullptr;
    }
    const GpuMaterial& s = slots_[id.index];
    // The generation tells a stale id from the asset that now occupies the same index.
    return s.live && s.generation == id.generation ? &s : nullptr;
}

void GpuMaterials::flush() {
    if (dirty_begin_ >= dirty_end_) {
        return;
    }
    glBindBuffer(GL_TEXTURE_BUFFER, buffer_);
    // glBufferData discards the old contents, so the dirty range widens to the whole table. The
    // texture refers to the buffer object and needs no new glTexBuffer. Taking at least double the
    // old size keeps reallocations rare.
    if (table_.size() > buffer_texels_) {
        buffer_texels_ = std::max(table_.size(), buffer_texels_ * 2);
        glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(buffer_texels_ * sizeof(glm::vec4)),
                     nullptr, GL_DYNAMIC_DRAW);
        dirty_begin_ = 0;
        dirty_end_ = slots_.size();
    }
    const std::size_t first = dirty_begin_ * texels_per_material;
    const std::size_t count = (dirty_end_ - dirty_begin_) * texels_per_material;
    glBufferSubData(GL_TEXTURE_BUFFER, static_cast<GLintptr>(first * sizeof(glm::vec4)),
                    static_cast<GLsizeiptr>(count * sizeof(glm::vec4)), &table_[first]);
    // An empty range, with begin above end, that mark_dirty's min and max can start from.
    dirty_begin_ = SIZE_MAX;
    dirty_end_ = 0;
}

void GpuMaterials::sync(Assets<StandardMaterial>& materials) {
    // Tracking starts before the walk over the existing assets. Events queued by then are dropped,
    // as the walk has already read the current state.
    if (!primed_) {
        primed_ = true;
        materials.track_events(true);
        materials.for_each([this](AssetId<StandardMaterial> id, const StandardMaterial& m) {
            upload_material(id, m);
        });
        (void)materials.drain_events();
    } else {
        // A material that was added and removed again before this sync is no longer in the store,
        // so get finds nothing and its event is skipped.
        for (const AssetEvent<StandardMaterial>& e : materials.drain_events()) {
            if (e.kind == AssetEventKind::Removed) {
                remove_material(e.id);
            } else if (const StandardMaterial* m = materials.get(e.id)) {
                upload_material(e.id, *m);
            }
        }
    }
    flush();
}

} // namespace engine
