#pragma once
// The world: entities, their components (one storage per type) and resources (one value per
// type). Systems normally touch it only through their declared parameters; structural changes
// from systems go through `Commands` and are applied between systems.

#include "engine/core/check.hpp"
#include "engine/core/type_name.hpp"
#include "engine/ecs/entity.hpp"
#include "engine/ecs/hierarchy.hpp"
#include "engine/ecs/storage.hpp"
#include "engine/ecs/type_index.hpp"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class World {
  public:
    World() = default;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- Entities -------------------------------------------------------------------------------

    /// A new entity with no components. Its id stays valid until it is despawned.
    Entity spawn_empty();
    template <typename... Cs>
    Entity spawn(Cs&&... components) {
        const Entity e = spawn_empty();
        insert_all(e, std::forward<Cs>(components)...);
        return e;
    }
    [[nodiscard]] bool alive(Entity e) const {
        return e.index < generations_.size() && generations_[e.index] == e.generation &&
               alive_[e.index];
    }
    /// Despawns `e` and all its descendants, and unlinks it from its parent. A dead id is ignored.
    void despawn(Entity e);
    /// Despawns every entity of `roots` with its descendants, to the same end as despawning them
    /// one by one in this order, but in one pass over each storage. Dead ids are ignored.
    void despawn_batch(std::span<const Entity> roots);
    /// Makes `child` the last child of `parent`, unlinking it from a previous parent.
    void add_child(Entity parent, Entity child);
    [[nodiscard]] std::size_t entity_count() const { return live_count_; }

    // --- Components -----------------------------------------------------------------------------

    template <typename C>
    C& insert(Entity e, C&& component) {
        using T = std::remove_cvref_t<C>;
        ENGINE_CHECK(alive(e), "insert on a dead entity");
        return storage<T>().insert(e, std::forward<C>(component), tick_);
    }
    /// Inserts (or replaces) each of `components`, checking once that the entity lives.
    template <typename... Cs>
    void insert_all(Entity e, Cs&&... components) {
        ENGINE_CHECK(alive(e), "insert on a dead entity");
        (storage<std::remove_cvref_t<Cs>>().insert(e, std::forward<Cs>(components), tick_), ...);
    }
    /// Room for `more` components of type C, for a caller about to insert that many.
    template <typename C>
    void reserve(std::size_t more) {
        storage<C>().reserve_more(more, generations_.size());
    }
    template <typename C>
    bool remove(Entity e) {
        auto* s = storage_if<C>();
        return s != nullptr && s->remove(e);
    }
    template <typename C>
    [[nodiscard]] C* get(Entity e) {
        auto* s = storage_if<C>();
        return s == nullptr ? nullptr : s->get(e);
    }
    template <typename C>
    [[nodiscard]] const C* get(Entity e) const {
        auto* s = storage_if<C>();
        return s == nullptr ? nullptr : s->get(e);
    }
    template <typename C>
    [[nodiscard]] bool has(Entity e) const {
        auto* s = storage_if<C>();
        return s != nullptr && s->contains(e);
    }

    template <typename C>
    Storage<C>& storage() {
        const std::size_t i = type_index<C>();
        if (i >= storages_.size()) {
            storages_.resize(i + 1);
        }
        if (!storages_[i]) {
            storages_[i] = std::make_unique<Storage<C>>();
        }
        return static_cast<Storage<C>&>(*storages_[i]);
    }
    template <typename C>
    [[nodiscard]] Storage<C>* storage_if() const {
        const std::size_t i = type_index<C>();
        return i < storages_.size() ? static_cast<Storage<C>*>(storages_[i].get()) : nullptr;
    }

    // --- Resources ------------------------------------------------------------------------------

    /// Inserts a resource, replacing any value of the same type.
    template <typename R>
    R& insert_resource(R value) {
        const std::size_t i = type_index<R>();
        if (i >= resources_.size()) {
            resources_.resize(i + 1);
        }
        resources_[i] = std::make_unique<Boxed<R>>(std::move(value));
        return static_cast<Boxed<R>&>(*resources_[i]).value;
    }
    /// Inserts a default value unless the resource is already there.
    template <typename R>
    R& init_resource() {
        if (R* r = get_resource<R>()) {
            return *r;
        }
        return insert_resource(R{});
    }
    template <typename R>
    [[nodiscard]] R* get_resource() const {
        const std::size_t i = type_index<R>();
        if (i >= resources_.size() || !resources_[i]) {
            return nullptr;
        }
        return &static_cast<Boxed<R>&>(*resources_[i]).value;
    }
    /// The resource, which must be present.
    template <typename R>
    [[nodiscard]] R& resource() const {
        R* r = get_resource<R>();
        ENGINE_CHECK(r != nullptr, std::string("a system asked for a resource that was never "
                                               "inserted: ") +
                                       std::string(type_name<R>()));
        return *r;
    }

    // --- Change ticks ---------------------------------------------------------------------------

    /// The current tick: every system run gets a new one, and writes are stamped with it.
    [[nodiscard]] Tick tick() const { return tick_; }
    Tick advance_tick() { return ++tick_; }
    /// Forgets which components were removed; the engine calls it at the end of every frame.
    void clear_removed();

  private:
    struct ErasedBox {
        virtual ~ErasedBox() = default;
    };
    template <typename R>
    struct Boxed final : ErasedBox {
        explicit Boxed(R v) : value(std::move(v)) {}
        R value;
    };

    void despawn_tree(Entity e);

    std::vector<std::uint32_t> generations_;
    std::vector<bool> alive_;
    std::vector<std::uint32_t> free_;
    std::size_t live_count_ = 0;
    std::vector<std::unique_ptr<ErasedStorage>> storages_;
    std::vector<std::unique_ptr<ErasedBox>> resources_;
    Tick tick_ = 1;
};

} // namespace engine
