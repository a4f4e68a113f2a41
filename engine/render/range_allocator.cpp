/*
 * Tracks which parts of a linear space are free by editing one list of ranges. Allocation cuts
 * from the front of the first range that fits, freeing finds its place by binary search and joins
 * the neighbours it touches, and growth extends the tail. Callers must remember the size of each
 * range they hold, since the list records only what is free.
 */
#include "engine/render/range_allocator.hpp"

#include "engine/core/check.hpp"

#include <algorithm>

namespace engine {

RangeAllocator::RangeAllocator(std::uint64_t capacity) : capacity_(capacity) {
    if (capacity > 0) {
        free_.push_back({0, capacity});
    }
}

std::optional<std::uint64_t> RangeAllocator::allocate(std::uint64_t size) {
    if (size == 0) {
        return 0;
    }
    for (auto it = free_.begin(); it != free_.end(); ++it) {
        if (it->size >= size) {
            const std::uint64_t offset = it->offset;
            // A range used up exactly is erased, so no empty range stays listed: taking 4 from {0,
            // 10} leaves {4, 6}, taking 10 removes it.
            it->offset += size;
            it->size -= size;
            if (it->size == 0) {
                free_.erase(it);
            }
            used_ += size;
            return offset;
        }
    }
    return std::nullopt;
}

void RangeAllocator::free(std::uint64_t offset, std::uint64_t size) {
    if (size == 0) {
        return;
    }
    ENGINE_CHECK(offset + size <= capacity_, "freed range lies outside the buffer");
    auto next = std::lower_bound(free_.begin(), free_.end(), offset,
                                 [](const Range& r, std::uint64_t o) { return r.offset < o; });
    ENGINE_CHECK(next == free_.end() || offset + size <= next->offset, "range freed twice");
    const bool merge_prev =
        next != free_.begin() && std::prev(next)->offset + std::prev(next)->size == offset;
    const bool merge_next = next != free_.end() && offset + size == next->offset;
    // With {0, 10} and {30, 10} free, giving back offset 10 and size 20 leaves the single range
    // {0, 40}.
    if (merge_prev && merge_next) {
        std::prev(next)->size += size + next->size;
        free_.erase(next);
    } else if (merge_prev) {
        std::prev(next)->size += size;
    } else if (merge_next) {
        next->offset = offset;
        next->size += size;
    } else {
        ENGINE_CHECK(next == free_.begin() ||
                         std::prev(next)->offset + std::prev(next)->size <= offset,
                     "range freed twice");
        free_.insert(next, {offset, size});
    }
    used_ -= size;
}

void RangeAllocator::grow(std::uint64_t new_capacity) {
    ENGINE_CHECK(new_capacity >= capacity_, "a buffer only grows");
    const std::uint64_t added = new_capacity - capacity_;
    if (added == 0) {
        return;
    }
    // New space joins a free tail, so that a request spanning the old end can be met.
    if (!free_.empty() && free_.back().offset + free_.back().size == capacity_) {
        free_.back().size += added;
    } else {
        free_.push_back({capacity_, added});
    }
    capacity_ = new_capacity;
}

} // namespace engine
