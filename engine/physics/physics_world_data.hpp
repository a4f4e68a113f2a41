#pragma once
// What a PhysicsWorld holds (engine-internal: includes Bullet's tree).

#include "engine/ecs/entity.hpp"
#include "engine/physics/aabb_tree.hpp"
#include "engine/physics/components.hpp"

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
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
    btDbvtNode* leaf = nullptr; // kinematic bodies: their leaf in the kinematic tree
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

    // Kinematic bodies, densely packed; each leaf's dataAsInt is the body's index here. The leaves
    // hold fattened boxes, so a body that moves a little does not touch the tree.
    std::vector<Body> kinematic_bodies;
    btDbvt kinematic_tree;
};

inline btDbvtVolume volume_of(const Aabb& box) {
    return btDbvtVolume::FromMM(btVector3(box.min.x, box.min.y, box.min.z),
                                btVector3(box.max.x, box.max.y, box.max.z));
}

/// Exact bounds of `collider` posed at `position`, `rotation`.
Aabb bounds_of(const Collider& collider, glm::vec3 position, glm::quat rotation);

} // namespace engine::detail
