#include "engine/ui/layout.hpp"

#include "engine/core/check.hpp"

#include <algorithm>
#include <cmath>
#include <span>

namespace engine {

namespace {

// Axis 0 is x, axis 1 is y; the main axis of a node is the one its children follow.
int main_axis(const Node& node) {
    return node.flex_direction == FlexDirection::Row ? 0 : 1;
}

Val size_along(const Node& node, int axis) {
    return axis == 0 ? node.width : node.height;
}

// The gap between neighbouring children on `node`'s main axis, against the node's size along it
// if known: row_gap separates the rows of a column, column_gap the columns of a row.
float gap_along_main(const Node& node, std::optional<float> main_size, float scale) {
    const Val gap = main_axis(node) == 0 ? node.column_gap : node.row_gap;
    switch (gap.kind) {
    case Val::Kind::Px:
        return gap.value * scale;
    case Val::Kind::Percent:
        return main_size ? *main_size * gap.value / 100.0f : 0.0f;
    case Val::Kind::Auto:
        break;
    }
    return 0.0f;
}

// A set size, or nothing where the node fits its content: Auto always, Percent while the parent's
// size is still unknown.
std::optional<float> resolve(Val v, std::optional<float> parent_size, float scale) {
    switch (v.kind) {
    case Val::Kind::Px:
        return v.value * scale;
    case Val::Kind::Percent:
        if (parent_size) {
            return *parent_size * v.value / 100.0f;
        }
        return std::nullopt;
    case Val::Kind::Auto:
        break;
    }
    return std::nullopt;
}

bool in_flow(const UiTreeNode& n) {
    return n.node.position_type == PositionType::Relative;
}

// Checks that the nodes are in depth-first pre-order: each node's parent is the node before it or
// one of that node's ancestors.
void check_pre_order(const std::vector<UiTreeNode>& nodes) {
    for (std::uint32_t i = 0; i < nodes.size(); ++i) {
        const std::uint32_t parent = nodes[i].parent;
        if (parent == UiTreeNode::no_parent) {
            continue;
        }
        ENGINE_CHECK(parent < i, "a UI node must come after its parent (depth-first pre-order)");
        std::uint32_t open = i - 1;
        while (open != parent && open != UiTreeNode::no_parent) {
            open = nodes[open].parent;
        }
        ENGINE_CHECK(open == parent, "UI nodes must be in depth-first pre-order: a node follows "
                                     "its parent's subtree, not another subtree");
    }
}

} // namespace

void layout_ui(const UiTree& tree, const UiViewport& viewport, const Font& font, UiLayout& out) {
    const std::vector<UiTreeNode>& nodes = tree.nodes;
    check_pre_order(nodes);
    const auto count = static_cast<std::uint32_t>(nodes.size());
    // The factor comes from the platform: one that gives no size at all lays out at 1 rather than
    // collapsing or blowing up every box.
    const float scale = std::isfinite(viewport.scale_factor) && viewport.scale_factor > 0.0f
                            ? viewport.scale_factor
                            : 1.0f;
    const glm::vec2 window = viewport.logical_size * scale;

    out.scale_factor = scale;
    out.rects.assign(count, UiRect{});
    out.fit_sizes.assign(count, glm::vec2{0.0f});

    // Children as contiguous ranges of child_list, in child order (a counting sort by parent,
    // stable because nodes are visited in index order).
    out.child_begin.assign(std::size_t{count} + 1, 0);
    for (const UiTreeNode& n : nodes) {
        if (n.parent != UiTreeNode::no_parent) {
            ++out.child_begin[n.parent + 1];
        }
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        out.child_begin[i + 1] += out.child_begin[i];
    }
    out.child_list.resize(out.child_begin[count]);
    // child_begin[p] serves as p's fill cursor, which ends at p's end = (p + 1)'s begin; shifting
    // by one afterwards restores the begins.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (const std::uint32_t p = nodes[i].parent; p != UiTreeNode::no_parent) {
            out.child_list[out.child_begin[p]++] = i;
        }
    }
    for (std::uint32_t i = count; i > 0; --i) {
        out.child_begin[i] = out.child_begin[i - 1];
    }
    out.child_begin[0] = 0;
    const auto children = [&](std::uint32_t i) {
        return std::span<const std::uint32_t>(out.child_list.data() + out.child_begin[i],
                                              out.child_list.data() + out.child_begin[i + 1]);
    };

    // Fit pass, children before parents (reverse pre-order): the size each node takes when its
    // parent lets it choose. Only Px sizes are known here; everything else fits the content.
    for (std::uint32_t i = count; i-- > 0;) {
        const UiTreeNode& n = nodes[i];
        glm::vec2 content{0.0f};
        if (n.text) {
            content = n.text->font_size > 0.0f
                          ? font.measure(n.text->value, n.text->font_size * scale)
                          : glm::vec2{0.0f};
        } else {
            const int main = main_axis(n.node);
            const float gap = gap_along_main(
                n.node, resolve(size_along(n.node, main), std::nullopt, scale), scale);
            int placed = 0;
            for (const std::uint32_t c : children(i)) {
                if (!in_flow(nodes[c])) {
                    continue;
                }
                const glm::vec2 child = out.fit_sizes[c];
                content[main] += child[main] + (placed > 0 ? gap : 0.0f);
                content[1 - main] = std::max(content[1 - main], child[1 - main]);
                ++placed;
            }
        }
        for (int axis = 0; axis < 2; ++axis) {
            out.fit_sizes[i][axis] =
                resolve(size_along(n.node, axis), std::nullopt, scale).value_or(content[axis]);
        }
    }

    // Place pass, parents before children (pre-order): a node's rect is final when it is reached,
    // and it sizes and places its children against it.
    for (std::uint32_t i = 0; i < count; ++i) {
        const UiTreeNode& n = nodes[i];
        if (n.parent == UiTreeNode::no_parent) {
            // A root is laid out on its own against the window, at its top-left corner.
            for (int axis = 0; axis < 2; ++axis) {
                out.rects[i].size[axis] = resolve(size_along(n.node, axis), window[axis], scale)
                                              .value_or(out.fit_sizes[i][axis]);
            }
        }
        const UiRect rect = out.rects[i];
        const int main = main_axis(n.node);
        const int cross = 1 - main;

        float used_main = 0.0f;
        int placed = 0;
        const float gap = gap_along_main(n.node, rect.size[main], scale);
        for (const std::uint32_t c : children(i)) {
            const Node& child = nodes[c].node;
            UiRect& child_rect = out.rects[c];
            for (int axis = 0; axis < 2; ++axis) {
                std::optional<float> size =
                    resolve(size_along(child, axis), rect.size[axis], scale);
                if (!size && axis == cross && in_flow(nodes[c]) &&
                    n.node.align_items == AlignItems::Stretch) {
                    size = rect.size[cross];
                }
                child_rect.size[axis] = size.value_or(out.fit_sizes[c][axis]);
            }
            if (!in_flow(nodes[c])) {
                child_rect.position = rect.position;
                continue;
            }
            used_main += child_rect.size[main] + (placed > 0 ? gap : 0.0f);
            ++placed;
        }

        const float free_main = rect.size[main] - used_main;
        float cursor = rect.position[main];
        switch (n.node.justify_content) {
        case JustifyContent::Start:
            break;
        case JustifyContent::Center:
            cursor += free_main / 2.0f;
            break;
        case JustifyContent::End:
            cursor += free_main;
            break;
        }
        for (const std::uint32_t c : children(i)) {
            if (!in_flow(nodes[c])) {
                continue;
            }
            UiRect& child_rect = out.rects[c];
            child_rect.position[main] = cursor;
            cursor += child_rect.size[main] + gap;
            const float free_cross = rect.size[cross] - child_rect.size[cross];
            float offset = 0.0f;
            switch (n.node.align_items) {
            case AlignItems::Start:
            case AlignItems::Stretch:
                break;
            case AlignItems::Center:
                offset = free_cross / 2.0f;
                break;
            case AlignItems::End:
                offset = free_cross;
                break;
            }
            child_rect.position[cross] = rect.position[cross] + offset;
        }
    }
}

UiLayout layout_ui(const UiTree& tree, const UiViewport& viewport, const Font& font) {
    UiLayout out;
    layout_ui(tree, viewport, font, out);
    return out;
}

} // namespace engine
