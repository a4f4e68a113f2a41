#pragma once
// UI layout as a pure function: a flat tree of nodes in, one pixel rectangle per node out. It
// reads no world and touches no GL, so it runs headless and anew every frame, which is also how a
// window resize reaches the overlays.
//
// Feeding it from the world each frame (the tree and the layout are reused, so a steady frame
// allocates nothing once the vectors have grown). extract_ui_tree (engine/ui/extract_ui.hpp) does
// the first step as follows; a caller with its own view of the world can do the same:
//
//   tree.nodes.clear();
//   for each entity e, in entity order, with Node or Text whose ChildOf parent (if any) has
//   neither (the roots):
//       visit(e, UiTreeNode::no_parent);
//   visit(e, parent):
//       i = tree.nodes.size();
//       tree.nodes.push_back({.entity = e, .parent = parent,
//                             .node = e's Node, or Node{} for a bare Text,
//                             .background = e's BackgroundColor, if any,
//                             .text = e's Text, if any, as UiText{value, size, colour}});
//       for c in Children of e, in order: if c has Node or Text: visit(c, i);
//   layout_ui(tree, {window logical size, scale factor}, glyph_cache.font(), layout);
//   glyph_cache.begin_frame();                                     // engine/ui/glyph_cache.hpp
//   build_ui_draw_list(tree, layout, glyph_cache, draw_list);      // engine/ui/draw_list.hpp
//   ui_renderer.draw(draw_list, framebuffer_size);                 // engine/ui/ui_renderer.hpp
//
// Sizing, per axis: Px is the value times the scale factor; Percent is that share of the parent's
// final size (the window's for a root); Auto fits the content, unless the parent stretches the
// node on its cross axis. The content of a text node is its measured line; of any other node, its
// in-flow children placed along the main axis with the gaps between them. Fitting treats a
// percentage of a parent that is itself being fitted as Auto, since that size is not known yet.

#include "engine/core/color.hpp"
#include "engine/ecs/entity.hpp"
#include "engine/ui/font.hpp"
#include "engine/ui/node.hpp"

#include <cstdint>
#include <glm/vec2.hpp>
#include <optional>
#include <string_view>
#include <vector>

namespace engine {

/// A node's text with its font settings (the Text, TextFont and TextColor components).
struct UiText {
    std::string_view value{}; // UTF-8; views the Text component, which must outlive the frame's use
    float font_size = TextFont{}.font_size; // logical pixels
    Color color = TextColor{}.color;
};

/// One UI entity as the layout and the draw list see it.
struct UiTreeNode {
    static constexpr std::uint32_t no_parent = UINT32_MAX;

    Entity entity = null_entity;      // not read by the layout: lets callers map rects back
    std::uint32_t parent = no_parent; // index into UiTree::nodes, or no_parent for a root
    Node node{};
    std::optional<Color> background{}; // BackgroundColor, if the entity has one
    std::optional<UiText> text{};      // present for a text node
};

/// The UI forest, flattened. Invariant: nodes are in depth-first pre-order, each root followed by
/// its descendants, children in their child order; so every node comes after its parent and a
/// walk in index order paints parents before children and earlier siblings before later ones.
struct UiTree {
    std::vector<UiTreeNode> nodes;
    std::vector<Entity>
        extract_roots; // working storage of extract_ui_tree (engine/ui/extract_ui.hpp)
};

/// What the layout is fitted into.
struct UiViewport {
    glm::vec2 logical_size{0.0f}; // the window's size in logical pixels
    float scale_factor = 1.0f;    // physical pixels per logical pixel
};

/// A node's box in physical pixels: origin at the window's top-left corner, y down.
struct UiRect {
    glm::vec2 position{0.0f};
    glm::vec2 size{0.0f};

    friend bool operator==(const UiRect&, const UiRect&) = default;
};

/// The layout's result, and the working storage reused from one call to the next.
struct UiLayout {
    std::vector<UiRect> rects; // rects[i] is the box of tree.nodes[i]
    float scale_factor = 1.0f; // the viewport's, so the draw list rasterises text at the same size

    // Working storage: fitted content sizes, and each node's children as a range of child_list.
    std::vector<glm::vec2> fit_sizes;
    std::vector<std::uint32_t> child_begin;
    std::vector<std::uint32_t> child_list;
};

/// Lays out every node of `tree` into `out.rects`, replacing what `out` held.
/// Precondition: the tree keeps its pre-order invariant. A scale factor that is not a positive
/// finite number lays out at 1.
void layout_ui(const UiTree& tree, const UiViewport& viewport, const Font& font, UiLayout& out);

/// The same, into a fresh result.
[[nodiscard]] UiLayout layout_ui(const UiTree& tree, const UiViewport& viewport, const Font& font);

} // namespace engine
