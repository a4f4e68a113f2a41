#include "engine/physics/aabb_tree.hpp"

#include <algorithm>
#include <numeric>

namespace engine::detail {

namespace {

// Few enough that a leaf is a short linear scan, enough to halve the node count twice over.
constexpr std::uint32_t max_leaf_size = 4;

Aabb bounds_of(std::span<const Aabb> boxes, std::span<const std::uint32_t> items) {
    Aabb bounds = boxes[items.front()];
    for (std::uint32_t item : items) {
        bounds = bounds.merged(boxes[item]);
    }
    return bounds;
}

} // namespace

void AabbTree::clear() {
    nodes_.clear();
    items_.clear();
    leaf_boxes_.clear();
}

void AabbTree::build(std::span<const Aabb> boxes) {
    clear();
    if (boxes.empty()) {
        return;
    }
    const auto count = static_cast<std::uint32_t>(boxes.size());
    items_.resize(count);
    std::iota(items_.begin(), items_.end(), 0u);
    std::vector<glm::vec3> centers(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        centers[i] = (boxes[i].min + boxes[i].max) * 0.5f;
    }
    // Every split makes two nodes of one and stops at leaves of at least one box.
    nodes_.reserve(2 * static_cast<std::size_t>(count));
    nodes_.push_back({bounds_of(boxes, items_), 0, count});
    split(0, boxes, centers);

    leaf_boxes_.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        leaf_boxes_[i] = boxes[items_[i]];
    }
}

void AabbTree::renumber_by_leaf_order() {
    std::iota(items_.begin(), items_.end(), 0u);
}

void AabbTree::split(std::uint32_t node_index, std::span<const Aabb> boxes,
                     std::span<const glm::vec3> centers) {
    const Node node = nodes_[node_index]; // a copy: the pushes below may move the nodes
    if (node.count <= max_leaf_size) {
        return;
    }
    const auto first = items_.begin() + node.first;
    const auto last = first + node.count;

    glm::vec3 low = centers[*first];
    glm::vec3 high = low;
    for (auto it = first; it != last; ++it) {
        low = glm::min(low, centers[*it]);
        high = glm::max(high, centers[*it]);
    }
    const glm::vec3 spread = high - low;
    const int axis =
        spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);

    const std::uint32_t half = node.count / 2;
    std::nth_element(first, first + half, last, [&](std::uint32_t a, std::uint32_t b) {
        return centers[a][axis] < centers[b][axis];
    });

    const std::span<const std::uint32_t> items(items_);
    const std::uint32_t child = static_cast<std::uint32_t>(nodes_.size());
    nodes_.push_back({bounds_of(boxes, items.subspan(node.first, half)), node.first, half});
    nodes_.push_back({bounds_of(boxes, items.subspan(node.first + half, node.count - half)),
                      node.first + half, node.count - half});
    nodes_[node_index] = {node.box, child, 0};
    split(child, boxes, centers);
    split(child + 1, boxes, centers);
}

} // namespace engine::detail
