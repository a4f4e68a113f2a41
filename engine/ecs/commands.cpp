#include "engine/ecs/commands.hpp"

#include <algorithm>

namespace engine {

void* CommandQueue::allocate(std::size_t size, std::size_t align) {
    for (;;) {
        if (current_ < blocks_.size()) {
            Block& b = blocks_[current_];
            const std::size_t at = (b.used + align - 1) / align * align;
            if (at + size <= b.size) {
                b.used = at + size;
                return b.data.get() + at;
            }
            ++current_;
            continue;
        }
        const std::size_t n = std::max(block_size, size + align);
        // Left uninitialised: commands are constructed into it, so zeroing would only touch
        // every page once more.
        blocks_.push_back({std::make_unique_for_overwrite<std::byte[]>(n), n, 0});
    }
}

namespace {
// A despawn's entry holds its entity and no function of its own: apply() gathers runs of them.
void keep_trivial(void* /*entity*/) {}
// Below this many despawns in a row, the batch's pass over every storage costs more than it saves.
constexpr std::size_t batch_despawns_from = 16;
} // namespace

void CommandQueue::push_despawn(Entity e) {
    void* at = allocate(sizeof(Entity), alignof(Entity));
    ::new (at) Entity(e);
    entries_.push_back({at, nullptr, keep_trivial});
}

std::size_t CommandQueue::apply_despawns(std::size_t first, World& world) {
    std::size_t end = first;
    despawns_.clear();
    while (end < entries_.size() && entries_[end].apply == nullptr) {
        despawns_.push_back(*static_cast<const Entity*>(entries_[end].object));
        ++end;
    }
    if (despawns_.size() >= batch_despawns_from) {
        world.despawn_batch(despawns_);
    } else {
        for (const Entity e : despawns_) {
            world.despawn(e);
        }
    }
    return end;
}

void CommandQueue::apply(World& world) {
    for (const std::size_t type : expected_types_) {
        Expected& e = expected_[type];
        e.reserve(world, e.count);
        e.count = 0;
    }
    expected_types_.clear();
    // Commands run in order; each is destroyed right after it ran.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].apply == nullptr) {
            i = apply_despawns(i, world) - 1;
            continue;
        }
        entries_[i].apply(entries_[i].object, world);
        entries_[i].destroy(entries_[i].object);
    }
    entries_.clear();
    for (Block& b : blocks_) {
        b.used = 0;
    }
    current_ = 0;
}

void CommandQueue::clear() {
    for (const std::size_t type : expected_types_) {
        expected_[type].count = 0;
    }
    expected_types_.clear();
    for (Entry& e : entries_) {
        e.destroy(e.object);
    }
    entries_.clear();
    for (Block& b : blocks_) {
        b.used = 0;
    }
    current_ = 0;
}

} // namespace engine
