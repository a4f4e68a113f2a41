#pragma once
// Shared pieces of the UI tests: the default font, opened once per test program, the overlay's
// root node, and a builder that appends nodes to a UiTree in the pre-order the layout expects.

#include "engine/ui/font.hpp"
#include "engine/ui/layout.hpp"

#include <optional>

namespace engine::test {

inline const Font& default_font() {
    static const Font font = Font::create_default();
    return font;
}

/// The overlays' root: a full-window column that centres its lines, `row_gap` pixels apart.
inline Node overlay_root(float row_gap) {
    return {.position_type = PositionType::Absolute,
            .width = Val::percent(100.0f),
            .height = Val::percent(100.0f),
            .flex_direction = FlexDirection::Column,
            .justify_content = JustifyContent::Center,
            .align_items = AlignItems::Center,
            .row_gap = Val::px(row_gap)};
}

struct TreeBuilder {
    UiTree tree;

    /// Appends a node under `parent` (UiTreeNode::no_parent for a root); callers add nodes in
    /// depth-first order. Returns the new node's index.
    std::uint32_t add(std::uint32_t parent, const Node& node, std::optional<UiText> text = {},
                      std::optional<Color> background = {}) {
        const auto index = static_cast<std::uint32_t>(tree.nodes.size());
        tree.nodes.push_back(
            {.parent = parent, .node = node, .background = background, .text = text});
        return index;
    }
    std::uint32_t add_root(const Node& node, std::optional<Color> background = {}) {
        return add(UiTreeNode::no_parent, node, {}, background);
    }
    /// A bare text entity: the default Node, sized by its text.
    std::uint32_t add_text(std::uint32_t parent, std::string_view value, float font_size,
                           Color color = Color::white()) {
        return add(parent, Node{}, UiText{value, font_size, color});
    }
};

} // namespace engine::test
