// Layout of UI trees: the full-window overlay column, sizes, alignment, gaps, absolute children
// and the scale factor. Rectangles are in physical pixels, origin top-left.

#include "engine/ui/layout.hpp"
#include "engine/ui/ui_test_support.hpp"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace engine {
namespace {

using test::default_font;
using test::overlay_root;
using test::TreeBuilder;

constexpr float tolerance = 1e-3f; // pixels; sums of a few fractional line heights

// ---- The overlay: a full-window column of centred lines -------------------------------------

struct Line {
    std::string text;
    // In logical pixels, which equal physical ones in the tests that leave the scale factor at its
    // default.
    float font_size;
};

struct OverlayCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and hold
    // only letters, digits and underscores.
    const char* name;
    float row_gap;
    std::vector<Line> lines;
    // GoogleTest finds this by argument-dependent lookup and prints the name for a failing
    // parameter; without it the struct would be shown as raw bytes.
    friend void PrintTo(const OverlayCase& c, std::ostream* os) { *os << c.name; }
};

// Has no set-up of its own and exists to carry the parameter: the tests below run once for each
// overlay given to the suite.
class OverlayLayout : public testing::TestWithParam<OverlayCase> {};

// Checks the column by its relations rather than by fixed positions: line sizes against the font,
// centres against the window, neighbours against the gap, and the top margin against the bottom
// one. The expectations therefore hold for any font metrics under which the block fits the window.
TEST_P(OverlayLayout, CentresTheLinesAndSeparatesThemByTheGap) {
    const OverlayCase& overlay = GetParam();
    TreeBuilder b;
    const std::uint32_t root =
        b.add_root(overlay_root(overlay.row_gap), Color::srgba(0, 0, 0, 0.85f));
    for (const Line& line : overlay.lines) {
        b.add_text(root, line.text, line.font_size);
    }
    const Font& font = default_font();

    UiLayout layout; // one layout object across the resize, as a frame loop keeps it
    for (const glm::vec2& window : {glm::vec2(1280, 720), glm::vec2(800, 600)}) {
        SCOPED_TRACE(testing::Message() << window.x << "x" << window.y);
        layout_ui(b.tree, {.logical_size = window}, font, layout);
        // There is one rectangle per node, in node order. The indexing below relies on it, so the
        // test stops here if it fails.
        ASSERT_EQ(layout.rects.size(), b.tree.nodes.size());
        EXPECT_EQ(layout.rects[root], (UiRect{{0, 0}, window}));

        for (std::size_t i = 0; i < overlay.lines.size(); ++i) {
            // The lines are leaves added right after the root, so line i is node root + 1 + i. A
            // line with children of its own would break this arithmetic.
            const UiRect& r = layout.rects[root + 1 + i];
            const Line& line = overlay.lines[i];
            EXPECT_EQ(r.size, font.measure(line.text, line.font_size)) << line.text;
            EXPECT_NEAR(r.position.x + r.size.x / 2.0f, window.x / 2.0f, tolerance) << line.text;
            if (i > 0) {
                // The line before: root + 1 + (i - 1).
                const UiRect& above = layout.rects[root + i];
                EXPECT_NEAR(r.position.y - (above.position.y + above.size.y), overlay.row_gap,
                            tolerance)
                    << line.text;
            }
        }
        const UiRect& first = layout.rects[root + 1];
        const UiRect& last = layout.rects[root + overlay.lines.size()];
        // The first line's top is the space above the block, and the window's height less the last
        // line's bottom is the space below it.
        EXPECT_NEAR(first.position.y, window.y - (last.position.y + last.size.y), tolerance)
            << "the block has as much space above as below";
        // Equal margins alone would also hold for a block too tall for the window, with both of
        // them negative; this shows that the block really fits.
        EXPECT_GT(first.position.y, 0.0f);
    }
}

// Compares each line with each other one in both orders, so a pair whose first font is the smaller
// is checked when the loops reach it the other way round.
TEST_P(OverlayLayout, LineHeightsGrowWithFontSize) {
    const OverlayCase& overlay = GetParam();
    TreeBuilder b;
    const std::uint32_t root = b.add_root(overlay_root(overlay.row_gap));
    for (const Line& line : overlay.lines) {
        b.add_text(root, line.text, line.font_size);
    }
    const UiLayout layout = layout_ui(b.tree, {.logical_size = {1280, 720}}, default_font());
    for (std::size_t i = 0; i < overlay.lines.size(); ++i) {
        for (std::size_t j = 0; j < overlay.lines.size(); ++j) {
            const float hi = layout.rects[root + 1 + i].size.y;
            const float hj = layout.rects[root + 1 + j].size.y;
            if (overlay.lines[i].font_size > overlay.lines[j].font_size) {
                EXPECT_GT(hi, hj) << overlay.lines[i].text << " / " << overlay.lines[j].text;
            } else if (overlay.lines[i].font_size == overlay.lines[j].font_size) {
                // Exact, because the height depends on the font size and not on the text: the
                // strings differ in length and letters.
                EXPECT_EQ(hi, hj);
            }
        }
    }
}

// The cases vary the number of lines, the gap, and whether font sizes repeat. The lambda turns the
// case's name into the test's suffix in place of a running number, so a failure names its overlay.
INSTANTIATE_TEST_SUITE_P(
    Overlays, OverlayLayout,
    testing::Values(OverlayCase{"ThreeLines",
                                15.0f,
                                {{"Well done!", 60.0f},
                                 {"Level score: 4500", 30.0f},
                                 {"Total score: 18446744073709551615", 30.0f}}},
                    OverlayCase{"FourLines",
                                20.0f,
                                {{"PICK ONE", 40.0f},
                                 {"P : First choice (+2)", 25.0f},
                                 {"O : Second choice (+0.05)", 25.0f},
                                 {"I : Third choice (+0.25)", 25.0f}}},
                    OverlayCase{"MixedSizes",
                                15.0f,
                                {{"The end", 60.0f}, {"Total: 0", 30.0f}, {"Press R", 24.0f}}}),
    [](const auto& info) { return std::string(info.param.name); });

// At a factor of 2 the 640x360 window becomes 1280x720, the 60 px font 120 px and the gap of 15 a
// gap of 30, while the centre line moves from 320 to 640.
TEST(Layout, ScaleFactorScalesLengthsAndTextIntoPhysicalPixels) {
    TreeBuilder b;
    const std::uint32_t root = b.add_root(overlay_root(15.0f));
    const std::uint32_t big = b.add_text(root, "Big", 60.0f);
    const std::uint32_t small = b.add_text(root, "small", 30.0f);
    const Font& font = default_font();
    const UiLayout layout =
        layout_ui(b.tree, {.logical_size = {640, 360}, .scale_factor = 2.0f}, font);
    EXPECT_EQ(layout.scale_factor, 2.0f);
    EXPECT_EQ(layout.rects[root], (UiRect{{0, 0}, {1280, 720}}));
    // Compared with a measurement at 120 px, not with twice the one at 60, so the text has to be
    // measured at its physical size.
    EXPECT_EQ(layout.rects[big].size, font.measure("Big", 120.0f));
    EXPECT_NEAR(layout.rects[small].position.y -
                    (layout.rects[big].position.y + layout.rects[big].size.y),
                30.0f, tolerance);
    EXPECT_NEAR(layout.rects[small].position.x + layout.rects[small].size.x / 2.0f, 640.0f,
                tolerance);
}

// ---- Sizes -----------------------------------------------------------------------------------

struct SizeCase {
    const char* name;
    Val width;
    Val height;
    const char* text; // nullptr: a plain node without content
    float scale;
    // Each axis is judged separately, so a case can fix the width and leave the height to the
    // text. Values are physical, with the scale already applied.
    glm::vec2 expected; // nan: the measured text's size at 20 px times the scale
    friend void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }
};

class NodeSize : public testing::TestWithParam<SizeCase> {};

// Puts one child in a 400x300 parent and compares its size with the case's, after replacing the
// axes marked as measured by the font's result for the same text and scale.
TEST_P(NodeSize, ResolvesPxPercentAndAuto) {
    const SizeCase& c = GetParam();
    TreeBuilder b;
    // Align Start keeps an auto width from being stretched across the parent.
    const std::uint32_t parent = b.add_root({.width = Val::px(400),
                                             .height = Val::px(300),
                                             .flex_direction = FlexDirection::Column,
                                             .align_items = AlignItems::Start});
    const Node node{.width = c.width, .height = c.height};
    // Without a text the node is added with no content at all, which is not the same as adding an
    // empty string.
    const std::uint32_t child =
        c.text ? b.add(parent, node, UiText{c.text, 20.0f}) : b.add(parent, node);
    const Font& font = default_font();
    const UiLayout layout =
        layout_ui(b.tree, {.logical_size = {1000, 1000}, .scale_factor = c.scale}, font);
    // The parent's own size is checked first because the percent cases are shares of it: at a
    // scale of 1.5 it is 600x450, and 25 % by 50 % of that is 150x225.
    EXPECT_EQ(layout.rects[parent].size, glm::vec2(400, 300) * c.scale);
    glm::vec2 expected = c.expected;
    // The zero for a node without text is a filler; it is used only on an axis marked as measured,
    // and the textless cases mark none.
    const glm::vec2 text_size = c.text ? font.measure(c.text, 20.0f * c.scale) : glm::vec2(0);
    for (int axis = 0; axis < 2; ++axis) {
        // The marker has to be replaced before the comparison, because NaN equals nothing, itself
        // included, and would fail every time.
        if (std::isnan(expected[axis])) {
            expected[axis] = text_size[axis];
        }
    }
    EXPECT_EQ(layout.rects[child].size, expected);
}

// Marks an axis whose expected size is the text's. NaN cannot be mistaken for a real size, whereas
// zero is what an empty auto node is expected to have.
constexpr float measured = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Sizes, NodeSize,
    testing::Values(
        SizeCase{"Px", Val::px(120), Val::px(30), nullptr, 1.0f, {120, 30}},
        SizeCase{"PxScaled", Val::px(120), Val::px(30), nullptr, 2.0f, {240, 60}},
        SizeCase{"Percent", Val::percent(25), Val::percent(50), nullptr, 1.0f, {100, 150}},
        SizeCase{"PercentScaled", Val::percent(25), Val::percent(50), nullptr, 1.5f, {150, 225}},
        SizeCase{"AutoEmpty", Val::auto_(), Val::auto_(), nullptr, 1.0f, {0, 0}},
        SizeCase{"AutoText", Val::auto_(), Val::auto_(), "Hello", 1.0f, {measured, measured}},
        SizeCase{"AutoTextScaled", Val::auto_(), Val::auto_(), "Hello", 2.0f, {measured, measured}},
        SizeCase{"PxOverridesText", Val::px(10), Val::auto_(), "Hello", 1.0f, {10, measured}},
        SizeCase{
            "PercentOverridesText", Val::auto_(), Val::percent(10), "Hi", 1.0f, {measured, 30}}),
    [](const auto& info) { return std::string(info.param.name); });

// A container without a size takes the sum of its children plus the gap along its direction and
// the largest child across it. The column is max(100, 60) = 100 wide and 20 + 10 + 30 = 60 high;
// the row is 100 + 5 + 60 = 165 wide and max(20, 30) = 30 high.
TEST(Layout, AutoContainerFitsItsChildrenAndGaps) {
    struct Case {
        FlexDirection direction;
        glm::vec2 expected;
    };
    // Children 100x20 and 60x30; a row gap of 10 and a column gap of 5, each used on its axis.
    for (const Case& c :
         {Case{FlexDirection::Column, {100, 60}}, Case{FlexDirection::Row, {165, 30}}}) {
        TreeBuilder b;
        // The gaps differ so that using the wrong one shows: a row spaced by the row gap would be
        // 170 wide, not 165. With no width or height set, the root keeps to its content instead of
        // filling the 800x600 window.
        const std::uint32_t root = b.add_root(
            {.flex_direction = c.direction, .row_gap = Val::px(10), .column_gap = Val::px(5)});
        b.add(root, {.width = Val::px(100), .height = Val::px(20)});
        b.add(root, {.width = Val::px(60), .height = Val::px(30)});
        b.add(root, {.position_type = PositionType::Absolute,
                     .width = Val::px(500),
                     .height = Val::px(500)}); // out of flow: not fitted around
        const UiLayout layout = layout_ui(b.tree, {.logical_size = {800, 600}}, default_font());
        EXPECT_EQ(layout.rects[root], (UiRect{{0, 0}, c.expected}))
            << (c.direction == FlexDirection::Row ? "row" : "column");
    }
}

// Sizes come in two passes here: content is fitted from the leaves up, then percentages and
// stretching are resolved from the parent down. The test has one node of each kind to tell the
// passes apart.
TEST(Layout, NestedAutoNodesFitTheirTextAndPercentOfAFittedParentResolvesAfterwards) {
    TreeBuilder b;
    const std::uint32_t root =
        b.add_root({.flex_direction = FlexDirection::Column, .align_items = AlignItems::Start});
    const std::uint32_t box = b.add(root, {.flex_direction = FlexDirection::Row});
    const std::uint32_t a = b.add_text(box, "left", 20.0f);
    const std::uint32_t c = b.add_text(box, "right side", 30.0f);
    // Added after both texts of the box, since nodes must be in pre-order: a subtree has to be
    // complete before its next sibling starts.
    const std::uint32_t half = b.add(root, {.width = Val::percent(50), .height = Val::px(10)});
    const Font& font = default_font();
    const UiLayout layout = layout_ui(b.tree, {.logical_size = {800, 600}}, font);

    const glm::vec2 left = font.measure("left", 20.0f);
    const glm::vec2 right = font.measure("right side", 30.0f);
    // The row is as wide as both texts together and as high as the taller, which is the 30 px one.
    EXPECT_EQ(layout.rects[box].size, glm::vec2(left.x + right.x, right.y));
    EXPECT_EQ(layout.rects[a].position, glm::vec2(0, 0));
    EXPECT_EQ(layout.rects[c].position, glm::vec2(left.x, 0));
    EXPECT_EQ(layout.rects[a].size, glm::vec2(left.x, right.y)) << "stretched to the row's height";
    // Fitting the root counts the percent child as empty; its width then comes from the result.
    EXPECT_EQ(layout.rects[root].size, glm::vec2(left.x + right.x, right.y + 10.0f));
    // Half of the width the root was fitted to, not half of the 800 px window.
    EXPECT_FLOAT_EQ(layout.rects[half].size.x, (left.x + right.x) / 2.0f);
}

// ---- Alignment and gaps ----------------------------------------------------------------------

struct AlignCase {
    const char* name;
    FlexDirection direction;
    JustifyContent justify;
    AlignItems align;
    // Both axes are given as x and y whatever the direction, so for a column x comes from the
    // alignment and y from the justification, and for a row the other way round.
    glm::vec2 expected; // of a 100x50 child in a 400x300 parent, relative to the parent
    friend void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }
};

class Alignment : public testing::TestWithParam<AlignCase> {};

// Centring puts the parent at ((1000 - 400) / 2, (800 - 300) / 2) = (300, 250). Both axes of the
// root are centred, so this does not depend on the root's direction.
TEST_P(Alignment, PlacesTheChildOnBothAxes) {
    const AlignCase& c = GetParam();
    TreeBuilder b;
    // The parent is centred in a 1000x800 root, at (300, 250), so that the child's position
    // shows it is taken from the parent's.
    const std::uint32_t root = b.add_root({.width = Val::px(1000),
                                           .height = Val::px(800),
                                           .justify_content = JustifyContent::Center,
                                           .align_items = AlignItems::Center});
    const std::uint32_t parent = b.add(root, {.width = Val::px(400),
                                              .height = Val::px(300),
                                              .flex_direction = c.direction,
                                              .justify_content = c.justify,
                                              .align_items = c.align});
    const std::uint32_t child = b.add(parent, {.width = Val::px(100), .height = Val::px(50)});
    const UiLayout layout = layout_ui(b.tree, {.logical_size = {1280, 720}}, default_font());
    // Stops the test if the parent is misplaced, as the child's expected position is built on
    // these numbers.
    ASSERT_EQ(layout.rects[parent].position, glm::vec2(300, 250));
    EXPECT_EQ(layout.rects[child], (UiRect{glm::vec2(300, 250) + c.expected, {100, 50}}));
}

// The child leaves 300 px free across and 250 px down, so centring gives (150, 125) and the far
// end (300, 250). ColumnEndStart and RowStartEnd both expect (0, 250) with justification and
// alignment exchanged, which fails if the two are applied to the wrong axes. In the stretch cases
// the child has a fixed size, so it keeps that size and sits at the start of the cross axis.
INSTANTIATE_TEST_SUITE_P(
    Layout, Alignment,
    testing::Values(
        AlignCase{"ColumnStartStart",
                  FlexDirection::Column,
                  JustifyContent::Start,
                  AlignItems::Start,
                  {0, 0}},
        AlignCase{"ColumnCenterCenter",
                  FlexDirection::Column,
                  JustifyContent::Center,
                  AlignItems::Center,
                  {150, 125}},
        AlignCase{"ColumnEndEnd",
                  FlexDirection::Column,
                  JustifyContent::End,
                  AlignItems::End,
                  {300, 250}},
        AlignCase{"ColumnEndStart",
                  FlexDirection::Column,
                  JustifyContent::End,
                  AlignItems::Start,
                  {0, 250}},
        AlignCase{"ColumnStretchFixedChild",
                  FlexDirection::Column,
                  JustifyContent::Start,
                  AlignItems::Stretch,
                  {0, 0}},
        AlignCase{
            "RowStartStart", FlexDirection::Row, JustifyContent::Start, AlignItems::Start, {0, 0}},
        AlignCase{"RowCenterCenter",
                  FlexDirection::Row,
                  JustifyContent::Center,
                  AlignItems::Center,
                  {150, 125}},
        AlignCase{
            "RowEndEnd", FlexDirection::Row, JustifyContent::End, AlignItems::End, {300, 250}},
        AlignCase{
            "RowStartEnd", FlexDirection::Row, JustifyContent::Start, AlignItems::End, {0, 250}},
        AlignCase{"RowStretchFixedChild",
                  FlexDirection::Row,
                  JustifyContent::End,
                  AlignItems::Stretch,
                  {300, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// No alignment is set on the parent, so this also fixes stretching as the default. The column
// widens its auto child to 400 but leaves the height at 0, as the main axis is not stretched; the
// row does the reverse with 300.
TEST(Layout, StretchFillsOnlyAutoCrossSizes) {
    struct Case {
        FlexDirection direction;
        glm::vec2 auto_child;  // a child with no size set
        glm::vec2 fixed_child; // a child of 100x50
    };
    for (const Case& c : {Case{FlexDirection::Column, {400, 0}, {100, 50}},
                          Case{FlexDirection::Row, {0, 300}, {100, 50}}}) {
        TreeBuilder b;
        const std::uint32_t parent = b.add_root(
            {.width = Val::px(400), .height = Val::px(300), .flex_direction = c.direction});
        const std::uint32_t stretched = b.add(parent, {});
        // A size set on the cross axis wins over stretching, so this child stays 100x50 in both
        // directions.
        const std::uint32_t fixed = b.add(parent, {.width = Val::px(100), .height = Val::px(50)});
        const UiLayout layout = layout_ui(b.tree, {.logical_size = {800, 600}}, default_font());
        EXPECT_EQ(layout.rects[stretched].size, c.auto_child);
        EXPECT_EQ(layout.rects[fixed].size, c.fixed_child);
    }
}

struct GapCase {
    const char* name;
    FlexDirection direction;
    JustifyContent justify;
    Val row_gap;
    Val column_gap;
    // Start edges in child order, relative to the parent, which is a root at the window's origin.
    std::vector<float> expected; // main-axis positions of children 50, 70 and 30 long
    friend void PrintTo(const GapCase& c, std::ostream* os) { *os << c.name; }
};

class Gaps : public testing::TestWithParam<GapCase> {};

// Lays out three children in a 400x300 parent and checks their starts along the direction, and
// that they stay at 0 across it. Cases give the gap of the other axis a large value such as 99, so
// that mixing up the two shifts the results clearly.
TEST_P(Gaps, SeparateNeighboursOnTheMainAxisOnly) {
    const GapCase& c = GetParam();
    TreeBuilder b;
    const std::uint32_t parent = b.add_root({.width = Val::px(400),
                                             .height = Val::px(300),
                                             .flex_direction = c.direction,
                                             .justify_content = c.justify,
                                             .row_gap = c.row_gap,
                                             .column_gap = c.column_gap});
    // Index into a vector: 0 is x and 1 is y, so 1 - main is the cross axis. This lets one body
    // serve rows and columns.
    const int main = c.direction == FlexDirection::Row ? 0 : 1;
    std::vector<std::uint32_t> children;
    for (const float length : {50.0f, 70.0f, 30.0f}) {
        // Both axes start at 10 and the main one is then overwritten, giving children of 50, 70
        // and 30 along the direction and 10 across it.
        glm::vec2 size{10.0f};
        size[main] = length;
        children.push_back(b.add(parent, {.width = Val::px(size.x), .height = Val::px(size.y)}));
    }
    const UiLayout layout = layout_ui(b.tree, {.logical_size = {800, 600}}, default_font());
    for (std::size_t i = 0; i < children.size(); ++i) {
        EXPECT_FLOAT_EQ(layout.rects[children[i]].position[main], c.expected[i]) << i;
        EXPECT_EQ(layout.rects[children[i]].position[1 - main], 0.0f) << i;
    }
}

// The children take 50 + 70 + 30 = 150, plus two gaps. RowCenter: 150 + 20 = 170, so it starts at
// (400 - 170) / 2 = 115, then 115 + 50 + 10 = 175 and 175 + 70 + 10 = 255. ColumnEnd: 150 + 40 =
// 190, so it starts at 300 - 190 = 110. OverflowCentred: 150 + 200 = 350 is 50 more than the
// parent has, so it starts at (300 - 350) / 2 = -25: the free space may go negative and is not
// clamped to 0.
INSTANTIATE_TEST_SUITE_P(
    Layout, Gaps,
    testing::Values(
        // Row: column_gap 10 between columns; row_gap has no say.
        GapCase{"RowStart",
                FlexDirection::Row,
                JustifyContent::Start,
                Val::px(99),
                Val::px(10),
                {0, 60, 140}},
        GapCase{"RowCenter",
                FlexDirection::Row,
                JustifyContent::Center,
                Val::px(99),
                Val::px(10),
                {115, 175, 255}},
        GapCase{"RowEnd",
                FlexDirection::Row,
                JustifyContent::End,
                Val::px(99),
                Val::px(10),
                {230, 290, 370}},
        // Column: row_gap between rows; column_gap has no say.
        GapCase{"ColumnStart",
                FlexDirection::Column,
                JustifyContent::Start,
                Val::px(20),
                Val::px(99),
                {0, 70, 160}},
        GapCase{"ColumnEnd",
                FlexDirection::Column,
                JustifyContent::End,
                Val::px(20),
                Val::px(99),
                {110, 180, 270}},
        // A percent gap is a share of the parent's main size: 10 % of 300.
        GapCase{"PercentGap",
                FlexDirection::Column,
                JustifyContent::Start,
                Val::percent(10),
                Val::px(0),
                {0, 80, 180}},
        // Content longer than the parent overflows at the end when centred, evenly.
        GapCase{"OverflowCentred",
                FlexDirection::Column,
                JustifyContent::Center,
                Val::px(100),
                Val::px(0),
                {-25, 125, 295}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Positioning and roots -------------------------------------------------------------------

TEST(Layout, AbsoluteChildrenLeaveTheFlowAndSitAtTheParentsCorner) {
    TreeBuilder b;
    const std::uint32_t root = b.add_root({.width = Val::px(400),
                                           .height = Val::px(300),
                                           .flex_direction = FlexDirection::Column,
                                           .justify_content = JustifyContent::Center,
                                           .align_items = AlignItems::Center,
                                           .row_gap = Val::px(10)});
    const std::uint32_t a = b.add(root, {.width = Val::px(100), .height = Val::px(50)});
    // Placed between the two flow children on purpose: if it were counted, its height or a second
    // gap would push them apart. Its percent width is still a share of the parent.
    const std::uint32_t floating = b.add(root, {.position_type = PositionType::Absolute,
                                                .width = Val::percent(50),
                                                .height = Val::px(40)});
    const std::uint32_t c = b.add(root, {.width = Val::px(100), .height = Val::px(50)});
    const UiLayout layout = layout_ui(b.tree, {.logical_size = {800, 600}}, default_font());
    // The flow holds 50 + 10 + 50 = 110, so it starts at (300 - 110) / 2 = 95 and the other child
    // at 95 + 50 + 10 = 155. Across, (400 - 100) / 2 = 150.
    EXPECT_EQ(layout.rects[a], (UiRect{{150, 95}, {100, 50}}));
    EXPECT_EQ(layout.rects[c], (UiRect{{150, 155}, {100, 50}})) << "one gap, as if alone";
    // Half of 400 is 200. The parent's centring does not move it: it stays at the corner.
    EXPECT_EQ(layout.rects[floating], (UiRect{{0, 0}, {200, 40}}));
}

// Two roots in one tree do not share space or follow one another: both start at the window's
// origin, and percentages on a root are shares of the window, here 1280 / 2 = 640 and 720 / 4 =
// 180.
TEST(Layout, EveryRootIsLaidOutAgainstTheWindow) {
    TreeBuilder b;
    const std::uint32_t first = b.add_root({.width = Val::percent(50), .height = Val::percent(25)});
    b.add(first, {.width = Val::px(10), .height = Val::px(10)});
    // Comes after the first root's child, so the first tree is complete before the second begins.
    const std::uint32_t second = b.add_root(overlay_root(0.0f));
    const std::uint32_t text = b.add_text(second, "x", 20.0f);
    const UiLayout layout = layout_ui(b.tree, {.logical_size = {1280, 720}}, default_font());
    EXPECT_EQ(layout.rects[first], (UiRect{{0, 0}, {640, 180}}));
    EXPECT_EQ(layout.rects[second], (UiRect{{0, 0}, {1280, 720}}));
    EXPECT_NEAR(layout.rects[text].position.x + layout.rects[text].size.x / 2.0f, 640.0f,
                tolerance);
}

TEST(Layout, AnEmptyTreeHasNoRects) {
    UiLayout layout;
    // Stale entries from an imagined earlier frame. A layout object is reused between calls, so a
    // tree without nodes has to clear it rather than return early and leave them.
    layout.rects.resize(3);
    layout_ui(UiTree{}, {.logical_size = {800, 600}}, default_font(), layout);
    EXPECT_TRUE(layout.rects.empty());
}

// Covers two ways to break the node order, each ending the program with its own message.
// GoogleTest runs the statement in a child process and matches the text against what that process
// wrote to stderr, so the test itself goes on.
TEST(LayoutDeathTest, RejectsNodesOutOfPreOrder) {
    TreeBuilder b;
    const std::uint32_t root = b.add_root({});
    const std::uint32_t first = b.add(root, {});
    b.add(root, {});
    // The nodes are now root 0, children 1 and 2, and node 3 with parent 1. Node 2 already closed
    // the subtree of node 1, so node 3 comes too late even though its parent precedes it.
    b.add(first, {}); // a child of the first child after its sibling: breadth-first, not pre-order
    EXPECT_DEATH((void)layout_ui(b.tree, {.logical_size = {800, 600}}, default_font()),
                 "pre-order");

    TreeBuilder forward;
    // Written straight into the tree, since node 0 has to name node 1 as its parent before that
    // node exists. This is the other fault: a parent that comes after its child.
    forward.tree.nodes.push_back({.parent = 1});
    forward.tree.nodes.push_back({});
    EXPECT_DEATH((void)layout_ui(forward.tree, {.logical_size = {800, 600}}, default_font()),
                 "after its parent");
}

} // namespace
} // namespace engine
