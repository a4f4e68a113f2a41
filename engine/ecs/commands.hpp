#pragma once
// Deferred commands. A system queues spawns, inserts and despawns here; the engine applies the
// queue right after that system, in the order queued, so the next system of a chained group sees
// the result. A spawned entity's id is reserved at once (it exists, empty, until the queue puts
// its components on it), so a child can name its parent before either is applied.
//
// Commands live in a chunked arena that is reused from frame to frame: queuing a spawn costs one
// move of its components, no heap allocation of its own.

#include "engine/ecs/world.hpp"

#include <cstddef>
#include <memory>
#include <new>
#include <tuple>
#include <vector>

namespace engine {

class CommandQueue {
  public:
    CommandQueue() = default;
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;
    CommandQueue(CommandQueue&&) noexcept = default;
    CommandQueue& operator=(CommandQueue&&) noexcept = default;
    ~CommandQueue() { clear(); }

    /// Queues `f(World&)`.
    template <typename F>
    void push(F&& f) {
        using Fn = std::remove_cvref_t<F>;
        void* at = allocate(sizeof(Fn), alignof(Fn));
        ::new (at) Fn(std::forward<F>(f));
        entries_.push_back({at, [](void* p, World& w) { (*static_cast<Fn*>(p))(w); },
                            [](void* p) { static_cast<Fn*>(p)->~Fn(); }});
    }

    /// Counts one more insertion of the components Cs for apply() to make room for before it
    /// runs: a level's tens of thousands of spawns then grow each storage once instead of
    /// doubling it a dozen times, copying and faulting in fresh memory at every step. Counted by
    /// bundle, one count per queued insert.
    template <typename... Cs>
    void expect_insert() {
        const std::size_t i = type_index<std::tuple<Cs...>>();
        if (i >= expected_.size()) {
            expected_.resize(i + 1);
        }
        Expected& e = expected_[i];
        if (e.count++ == 0) {
            e.reserve = [](World& w, std::size_t n) { (w.reserve<Cs>(n), ...); };
            expected_types_.push_back(i);
        }
    }

    /// Queues despawning `e` with its descendants. Despawns queued one right after another are
    /// applied together (World::despawn_batch), to the same end as one by one.
    void push_despawn(Entity e);

    /// Runs every command in order, then empties the queue.
    void apply(World& world);
    void clear();
    [[nodiscard]] bool empty() const { return entries_.empty(); }
    [[nodiscard]] std::size_t size() const { return entries_.size(); }

  private:
    struct Entry {
        void* object;
        void (*apply)(void*, World&);
        void (*destroy)(void*);
    };
    struct Block {
        std::unique_ptr<std::byte[]> data;
        std::size_t size = 0, used = 0;
    };
    static constexpr std::size_t block_size = 64 * 1024;

    // Insertions of one bundle of component types queued since the last apply.
    struct Expected {
        std::size_t count = 0;
        void (*reserve)(World&, std::size_t) = nullptr;
    };

    void* allocate(std::size_t size, std::size_t align);
    /// Applies the run of despawns that starts at entry `first`; returns the entry after it.
    std::size_t apply_despawns(std::size_t first, World& world);

    std::vector<Entry> entries_;
    std::vector<Entity> despawns_; // the run being applied, kept for its capacity
    std::vector<Block> blocks_;
    std::vector<Expected> expected_;          // by the bundle's type index
    std::vector<std::size_t> expected_types_; // the indices with a count, in first-queued order
    std::size_t current_ = 0;
};

/// The system parameter through which structural changes are queued.
class Commands {
  public:
    Commands(World& world, CommandQueue& queue) : world_(&world), queue_(&queue) {}

    /// Reserves an entity and queues the insertion of `components` on it.
    template <typename... Cs>
    Entity spawn(Cs&&... components) {
        const Entity e = world_->spawn_empty();
        insert(e, std::forward<Cs>(components)...);
        return e;
    }
    /// Like `spawn`, and links the new entity as the last child of `parent` when applied.
    template <typename... Cs>
    Entity spawn_child(Entity parent, Cs&&... components) {
        const Entity child = spawn(std::forward<Cs>(components)...);
        queue_->push([parent, child](World& w) {
            if (w.alive(parent) && w.alive(child)) {
                w.add_child(parent, child);
            }
        });
        return child;
    }
    /// Queues inserting (or replacing) components; ignored if the entity is gone by then.
    template <typename... Cs>
    void insert(Entity e, Cs&&... components) {
        if constexpr (sizeof...(Cs) > 0) {
            queue_->expect_insert<std::remove_cvref_t<Cs>...>();
            queue_->push([e, bundle = std::tuple<std::remove_cvref_t<Cs>...>(
                                 std::forward<Cs>(components)...)](World& w) mutable {
                if (w.alive(e)) {
                    std::apply([&](auto&... c) { w.insert_all(e, std::move(c)...); }, bundle);
                }
            });
        }
    }
    template <typename C>
    void remove(Entity e) {
        queue_->push([e](World& w) { w.template remove<C>(e); });
    }
    /// Queues despawning `e` with all its descendants; an entity already gone is ignored.
    void despawn(Entity e) { queue_->push_despawn(e); }
    template <typename R>
    void insert_resource(R value) {
        queue_->push([v = std::move(value)](World& w) mutable { w.insert_resource(std::move(v)); });
    }
    /// Queues any change to the world.
    template <typename F>
    void add(F&& f) {
        queue_->push(std::forward<F>(f));
    }

  private:
    World* world_;
    CommandQueue* queue_;
};

} // namespace engine
