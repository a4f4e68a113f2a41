#pragma once
// Sub-allocation of one large GPU buffer: every mesh lives in a range of the shared vertex and
// index buffers, so switching meshes between draws costs no buffer binding. First fit over a free
// list kept sorted by offset, neighbours merged on free, so a level that is unloaded leaves one
// free range behind for the next.

#include <cstdint>
#include <optional>
#include <vector>

namespace engine {

class RangeAllocator {
  public:
    explicit RangeAllocator(std::uint64_t capacity = 0);

    /// The offset of a free range of `size` units, or nothing when no free range is that large
    /// (grow the buffer and call `grow`). A size of 0 is given offset 0 and takes nothing.
    [[nodiscard]] std::optional<std::uint64_t> allocate(std::uint64_t size);
    /// Returns a range given out by `allocate`. Precondition: not freed before.
    void free(std::uint64_t offset, std::uint64_t size);
    /// Adds space at the end; the existing ranges keep their offsets.
    void grow(std::uint64_t new_capacity);

    [[nodiscard]] std::uint64_t capacity() const { return capacity_; }
    [[nodiscard]] std::uint64_t used() const { return used_; }
    /// Number of separate free ranges (1 or 0 when nothing is fragmented).
    [[nodiscard]] std::size_t free_ranges() const { return free_.size(); }

  private:
    struct Range {
        std::uint64_t offset, size;
    };
    std::vector<Range> free_; // sorted by offset, never adjacent
    std::uint64_t capacity_ = 0;
    std::uint64_t used_ = 0;
};

} // namespace engine
