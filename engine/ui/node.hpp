#pragma once
// The UI data model: plain components that an entity carries to be laid out and drawn as a UI box
// over the 3D view. A UI entity carries `Node` (a `Text` entity without one is laid out as a node
// with the default settings, sized by its text). Lengths are logical pixels, multiplied by the
// window's scale factor when laid out; colours are sRGB (engine/core/color.hpp).
//
// The layout is a small subset of flexbox: a node places its in-flow (relative) children one after
// another along its main axis (x for Row, y for Column), separated by the gap, and aligns each of
// them on the cross axis. There is no wrapping, growing, shrinking, padding or margin.

#include "engine/core/color.hpp"

#include <cstdint>
#include <string>

namespace engine {

/// A length: automatic (fit the content, or stretch where the parent says so), logical pixels, or
/// a percentage of the parent's size along the same axis (the window's for a root).
struct Val {
    enum class Kind : std::uint8_t { Auto, Px, Percent };
    Kind kind = Kind::Auto;
    float value = 0.0f; // logical pixels for Px, percent (100 = the whole parent) for Percent

    [[nodiscard]] static constexpr Val px(float pixels) { return {Kind::Px, pixels}; }
    [[nodiscard]] static constexpr Val percent(float percent) { return {Kind::Percent, percent}; }
    [[nodiscard]] static constexpr Val auto_() { return {Kind::Auto, 0.0f}; }

    friend constexpr bool operator==(const Val&, const Val&) = default;
};

/// Relative nodes take part in their parent's flow; absolute ones are taken out of it and placed
/// at the parent's top-left corner, sized against the parent.
enum class PositionType : std::uint8_t { Relative, Absolute };

/// The main axis along which a node places its children: Row is left to right, Column top down.
enum class FlexDirection : std::uint8_t { Row, Column };

/// Where the children as a block sit on the main axis when there is space left over.
enum class JustifyContent : std::uint8_t { Start, Center, End };

/// Where each child sits on the cross axis. Stretch gives a child whose cross size is Auto the
/// parent's full cross size; a child with a set cross size is then placed as with Start.
enum class AlignItems : std::uint8_t { Start, Center, End, Stretch };

/// A UI box and how it lays out its children.
struct Node {
    PositionType position_type = PositionType::Relative;
    Val width = Val::auto_();
    Val height = Val::auto_();
    FlexDirection flex_direction = FlexDirection::Row;
    JustifyContent justify_content = JustifyContent::Start;
    AlignItems align_items = AlignItems::Stretch;
    Val row_gap = Val::px(0.0f);    // between children of a Column; percent of the node's height
    Val column_gap = Val::px(0.0f); // between children of a Row; percent of the node's width

    friend constexpr bool operator==(const Node&, const Node&) = default;
};

/// The colour that fills a node's box, drawn before the node's text and children.
struct BackgroundColor {
    Color color = Color::srgba(0.0f, 0.0f, 0.0f, 0.0f); // transparent: nothing is drawn
};

/// One line of UTF-8 text, drawn from the node's top-left corner in the engine's default font.
struct Text {
    std::string value;
};

struct TextFont {
    float font_size = 20.0f; // logical pixels: the em size of the font
};

struct TextColor {
    Color color = Color::white();
};

} // namespace engine
