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
        blocks_.push_back({std::make_unique<std::byte[]>(n), n, 0});
    }
}

void CommandQueue::apply(World& world) {
    // Commands run in order; each is destroyed right after it ran.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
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
