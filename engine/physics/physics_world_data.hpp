#pragma once
// What a PhysicsWorld holds (engine-internal).

#include "engine/ecs/entity.hpp"
#include "engine/physics/aabb_tree.hpp"
#include "engine/physics/components.hpp"

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <utility>
#include <vector>

namespace engine::detail {

// A query reads the bounds, the entity and the layers of every body it finds and the rest only of
// the few it tests: those come first, in one cache line.
struct alignas(64) Body {
    Aabb aabb; // exact bounds of the posed collider
    Entity entity;
    CollisionLayers layers;
    Collider collider;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Aabb fat;           // kinematic bodies: the bounds the tree holds for it, fattened
    bool loose = false; // kinematic bodies: listed in kinematic_loose, skipped in the tree
};

/// Where a body lives: which array, which slot.
struct BodySlot {
    RigidBody kind = RigidBody::Static;
    std::uint32_t index = 0;
};

/// The body slot of each entity, found by the entity's index: a table in pages, so a lookup is two
/// dependent loads rather than a walk through a hash table's nodes, and a world whose entity
/// indices are sparse pays only for the pages it touches. One entity per index: entity ids of a
/// live world never share an index.
class BodySlots {
  public:
    [[nodiscard]] const BodySlot* find(Entity entity) const {
        const Entry* entry = entry_of(entity.index);
        return entry != nullptr && entry->used && entry->generation == entity.generation
                   ? &entry->slot
                   : nullptr;
    }
    [[nodiscard]] BodySlot* find(Entity entity) {
        return const_cast<BodySlot*>(std::as_const(*this).find(entity));
    }
    /// True when no entity holds `index`.
    [[nodiscard]] bool is_free(std::uint32_t index) const {
        const Entry* entry = entry_of(index);
        return entry == nullptr || !entry->used;
    }
    /// Precondition: is_free(entity.index).
    void insert(Entity entity, BodySlot slot) {
        const std::size_t page = entity.index >> page_bits;
        if (page >= pages_.size()) {
            pages_.resize(page + 1);
        }
        if (!pages_[page]) {
            pages_[page] = std::make_unique<Page>();
        }
        (*pages_[page])[entity.index & page_mask] = {entity.generation, slot, true};
        ++size_;
    }
    /// Precondition: find(entity) != nullptr.
    void erase(Entity entity) {
        (*pages_[entity.index >> page_bits])[entity.index & page_mask].used = false;
        --size_;
    }
    [[nodiscard]] std::size_t size() const { return size_; }

  private:
    static constexpr std::uint32_t page_bits = 10;
    static constexpr std::uint32_t page_mask = (1u << page_bits) - 1;
    struct Entry {
        std::uint32_t generation = 0;
        BodySlot slot;
        bool used = false;
    };
    using Page = std::array<Entry, std::size_t{1} << page_bits>;

    [[nodiscard]] const Entry* entry_of(std::uint32_t index) const {
        const std::size_t page = index >> page_bits;
        return page < pages_.size() && pages_[page] ? &(*pages_[page])[index & page_mask] : nullptr;
    }

    std::vector<std::unique_ptr<Page>> pages_;
    std::size_t size_ = 0;
};

struct PhysicsWorldData {
    PhysicsWorldData() = default;
    PhysicsWorldData(const PhysicsWorldData&) = delete;
    PhysicsWorldData& operator=(const PhysicsWorldData&) = delete;
    ~PhysicsWorldData();

    BodySlots slots;

    // Static bodies, densely packed; static_boxes[i] is static_bodies[i].aabb, kept apart so the
    // tree builds from one contiguous array. The tree indexes both and is stale until the next
    // flush whenever static_dirty is set.
    std::vector<Body> static_bodies;
    std::vector<Aabb> static_boxes;
    AabbTree static_tree;
    bool static_dirty = false;

    // Kinematic bodies. The tree indexes them by their place here, over their bounds fattened as
    // they stood at its last build, so a body that moves a little stays inside what the tree
    // holds. One added since, or moved out of its fattened bounds, is loose: listed in
    // kinematic_loose (a query scans that short list) and skipped in the tree. A removed body
    // leaves a hole (a null entity) that the next add fills. flush() packs the array and builds
    // the tree again in one go once the loose list has grown long.
    std::vector<Body> kinematic_bodies;
    std::vector<Aabb> kinematic_fat; // the tree's boxes
    AabbTree kinematic_tree;
    std::vector<std::uint32_t> kinematic_loose;
    std::vector<std::uint32_t> kinematic_holes;
};

/// Exact bounds of `collider` posed at `position`, `rotation`.
Aabb bounds_of(const Collider& collider, glm::vec3 position, glm::quat rotation);

} // namespace engine::detail
