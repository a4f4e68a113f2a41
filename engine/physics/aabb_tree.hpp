#pragma once
// Axis-aligned boxes and a bounding-volume tree built over many of them at once (engine-internal).
// The tree is built top-down by median splits along the widest spread of the box centres, so it is
// balanced whatever the layout, costs O(n log n) to build and holds no per-box allocation. It
// does not update in place: change the boxes, build again. Below its top levels the subtrees are
// built on the task pool of the running frame, if any, each into the node range the sequential
// build gives it, so the tree is the same whoever builds it.

#include <cstdint>
#include <glm/glm.hpp>
#include <span>
#include <utility>
#include <vector>

namespace engine::detail {

struct Aabb {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};

    [[nodiscard]] bool overlaps(const Aabb& other) const {
        return min.x <= other.max.x && other.min.x <= max.x && min.y <= other.max.y &&
               other.min.y <= max.y && min.z <= other.max.z && other.min.z <= max.z;
    }
    [[nodiscard]] Aabb merged(const Aabb& other) const {
        return {glm::min(min, other.min), glm::max(max, other.max)};
    }
    [[nodiscard]] Aabb translated(glm::vec3 offset) const { return {min + offset, max + offset}; }
    [[nodiscard]] Aabb expanded(float margin) const { return {min - margin, max + margin}; }
    [[nodiscard]] bool contains(const Aabb& other) const {
        return min.x <= other.min.x && min.y <= other.min.y && min.z <= other.min.z &&
               other.max.x <= max.x && other.max.y <= max.y && other.max.z <= max.z;
    }
};

class AabbTree {
  public:
    /// Builds the tree over `boxes`; queries report indices into that span.
    void build(std::span<const Aabb> boxes);
    void clear();

    /// The box indices in the order the leaves hold them: boxes near each other come together.
    [[nodiscard]] std::span<const std::uint32_t> leaf_order() const { return items_; }
    /// Makes box leaf_order()[i] box i, for a caller that has just put its own arrays in leaf
    /// order, so that a query's boxes lie together in its memory too.
    void renumber_by_leaf_order();

    /// Calls visit(index) for every box that overlaps `box` (touching counts).
    template <typename Visit>
    void query(const Aabb& box, Visit&& visit) const {
        if (nodes_.empty()) {
            return;
        }
        // Median splits keep the depth at log2 of the box count: 64 levels never run out.
        std::uint32_t stack[64];
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Node& node = nodes_[stack[--top]];
            if (!node.box.overlaps(box)) {
                continue;
            }
            if (node.count == 0) {
                stack[top++] = node.first;
                stack[top++] = node.first + 1;
                continue;
            }
            for (std::uint32_t i = node.first; i < node.first + node.count; ++i) {
                if (leaf_boxes_[i].overlaps(box)) {
                    visit(items_[i]);
                }
            }
        }
    }

  private:
    // An inner node (count 0) has its children at first and first + 1; a leaf holds the boxes
    // first .. first + count - 1 of items_ and leaf_boxes_.
    struct Node {
        Aabb box;
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };

    // A box's centre beside its index: the build reorders these, reading no other array.
    struct Centered {
        glm::vec3 center{0.0f};
        std::uint32_t index = 0;
    };

    /// Splits the node and, down to `depth` levels (all of them for -1), its children; the node's
    /// children go to `children_at`. Nodes left to split at `depth` are listed in `deferred`.
    void split(std::uint32_t node_index, std::uint32_t children_at, std::span<Centered> items,
               int depth, std::vector<std::pair<std::uint32_t, std::uint32_t>>* deferred);

    std::vector<Node> nodes_;
    std::vector<std::uint32_t> items_; // box indices in leaf order
    std::vector<Aabb> leaf_boxes_;     // the boxes in leaf order, so leaves read memory in sequence
};

} // namespace engine::detail
