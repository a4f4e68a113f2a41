#include "engine/physics/aabb_tree.hpp"

#include "engine/app/task_pool.hpp"

#include <algorithm>
#include <numeric>

namespace engine::detail {

namespace {

// Few enough that a leaf is a short linear scan, enough to halve the node count twice over.
constexpr std::uint32_t max_leaf_size = 4;

// Levels split on the calling thread before the subtrees below go to the workers: 2^5 subtrees
// keep a pool of a dozen threads busy.
constexpr int sequential_levels = 5;
// Fewer boxes than this build faster alone than handed out.
constexpr std::size_t parallel_from = 4096;

/// The descendants of a node of n boxes and of one of n + 1: median splits give the two halves
/// of a node sizes that differ by at most one, so each level needs the pair below it only.
std::pair<std::uint32_t, std::uint32_t> descendants_of(std::uint32_t n) {
    if (n + 1 <= max_leaf_size) {
        return {0, 0};
    }
    const auto [half, half_plus_one] = descendants_of(n / 2);
    const auto split = [](std::uint32_t boxes, std::uint32_t left, std::uint32_t right) {
        return boxes <= max_leaf_size ? 0u : 2 + left + right;
    };
    if (n % 2 == 0) {
        return {split(n, half, half), split(n + 1, half, half_plus_one)};
    }
    return {split(n, half, half_plus_one), split(n + 1, half_plus_one, half_plus_one)};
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
    std::vector<Centered> items(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        items[i] = {(boxes[i].min + boxes[i].max) * 0.5f, i};
    }
    nodes_.resize(1 + static_cast<std::size_t>(descendants_of(count).first));
    nodes_[0] = {{}, 0, count};
    TaskPool* pool = TaskPool::current();
    if (pool == nullptr || pool->workers() == 0 || count < parallel_from) {
        split(0, 1, items, -1, nullptr);
    } else {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> subtrees;
        split(0, 1, items, sequential_levels, &subtrees);
        pool->for_ranges(subtrees.size(), [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                split(subtrees[i].first, subtrees[i].second, items, -1, nullptr);
            }
        });
    }

    items_.resize(count);
    leaf_boxes_.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        items_[i] = items[i].index;
        leaf_boxes_[i] = boxes[items[i].index];
    }

    // Bounds bottom-up, once the items are in place: a node's children come after it, so a walk
    // from the last node back meets them first. Min and max are exact, so each node gets the
    // bounds of its own boxes, as if computed from them, at a merge per node.
    for (std::size_t i = nodes_.size(); i-- > 0;) {
        Node& node = nodes_[i];
        if (node.count == 0) {
            node.box = nodes_[node.first].box.merged(nodes_[node.first + 1].box);
            continue;
        }
        Aabb bounds = leaf_boxes_[node.first];
        for (std::uint32_t j = node.first + 1; j < node.first + node.count; ++j) {
            bounds = bounds.merged(leaf_boxes_[j]);
        }
        node.box = bounds;
    }
}

void AabbTree::renumber_by_leaf_order() {
    std::iota(items_.begin(), items_.end(), 0u);
}

void AabbTree::split(std::uint32_t node_index, std::uint32_t children_at, std::span<Centered> items,
                     int depth, std::vector<std::pair<std::uint32_t, std::uint32_t>>* deferred) {
    const Node node = nodes_[node_index];
    if (node.count <= max_leaf_size) {
        return;
    }
    if (depth == 0) {
        deferred->emplace_back(node_index, children_at);
        return;
    }
    const auto first = items.begin() + node.first;
    const auto last = first + node.count;

    glm::vec3 low = first->center;
    glm::vec3 high = low;
    for (auto it = first; it != last; ++it) {
        low = glm::min(low, it->center);
        high = glm::max(high, it->center);
    }
    const glm::vec3 spread = high - low;

    // One comparison per axis rather than an indexed component: the median search is most of the
    // build, and a component chosen at run time costs it a branch per comparison.
    const std::uint32_t half = node.count / 2;
    const auto median = [&](auto key) {
        std::nth_element(first, first + half, last,
                         [&](const Centered& a, const Centered& b) { return key(a) < key(b); });
    };
    if (spread.x >= spread.y && spread.x >= spread.z) {
        median([](const Centered& c) { return c.center.x; });
    } else if (spread.y >= spread.z) {
        median([](const Centered& c) { return c.center.y; });
    } else {
        median([](const Centered& c) { return c.center.z; });
    }

    // Children sit side by side, each followed by its own descendants: the left child's children
    // come right after the pair, the right child's after all of the left child's descendants.
    // Their bounds come once the whole tree stands (build).
    const std::uint32_t child = children_at;
    nodes_[child] = {{}, node.first, half};
    nodes_[child + 1] = {{}, node.first + half, node.count - half};
    nodes_[node_index] = {{}, child, 0};
    const int below = depth < 0 ? -1 : depth - 1;
    split(child, child + 2, items, below, deferred);
    split(child + 1, child + 2 + descendants_of(half).first, items, below, deferred);
}

} // namespace engine::detail
