// Extracting the world's UI entities into the layout's input tree.

#include "engine/ui/extract_ui.hpp"
#include "engine/ui/ui_test_support.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace engine {
namespace {

TEST(ExtractUi, FlattensEachRootWithItsDescendantsInPreOrder) {
    World world;
    const Entity root = world.spawn(Node{.flex_direction = FlexDirection::Column},
                                    BackgroundColor{Color::srgba(0, 0, 0, 0.85f)});
    const Entity title =
        world.spawn(Text{"Title"}, TextFont{60.0f}, TextColor{Color::srgb(1.0f, 0.0f, 0.0f)});
    const Entity box = world.spawn(Node{.width = Val::px(10)});
    const Entity inner = world.spawn(Text{"inner"});
    // Has neither Node nor Text, so it gets no tree node, and its later sibling moves up to index
    // 4.
    const Entity not_ui = world.spawn_empty();
    const Entity last = world.spawn(Text{"last"}, TextFont{25.0f});
    world.add_child(root, title);
    world.add_child(root, box);
    world.add_child(box, inner);
    world.add_child(root, not_ui);
    world.add_child(root, last);

    UiTree tree;
    extract_ui_tree(world, tree);
    ASSERT_EQ(tree.nodes.size(), 5u);
    const Entity order[] = {root, title, box, inner, last};
    // Parents are indices into tree.nodes, not entities: inner has parent 2 because box is the
    // third node. Pre-order puts a parent before its children, so its index is the smaller one.
    const std::uint32_t parents[] = {UiTreeNode::no_parent, 0, 0, 2, 0};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(tree.nodes[i].entity, order[i]) << i;
        EXPECT_EQ(tree.nodes[i].parent, parents[i]) << i;
    }
    EXPECT_EQ(tree.nodes[0].node.flex_direction, FlexDirection::Column);
    EXPECT_EQ(tree.nodes[0].background, Color::srgba(0, 0, 0, 0.85f));
    EXPECT_FALSE(tree.nodes[0].text.has_value());
    ASSERT_TRUE(tree.nodes[1].text.has_value());
    EXPECT_EQ(tree.nodes[1].text->value, "Title");
    EXPECT_EQ(tree.nodes[1].text->font_size, 60.0f);
    EXPECT_EQ(tree.nodes[1].text->color, Color::srgb(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(tree.nodes[1].node, Node{}) << "a bare Text is a default node";
    EXPECT_FALSE(tree.nodes[1].background.has_value());
    EXPECT_EQ(tree.nodes[2].node.width, Val::px(10));
    // inner was spawned with Text alone, so its size and colour come from the defaults.
    EXPECT_EQ(tree.nodes[3].text->font_size, TextFont{}.font_size);
    EXPECT_EQ(tree.nodes[3].text->color, Color::white());

    const UiLayout layout =
        layout_ui(tree, {.logical_size = {800, 600}}, test::default_font()); // valid pre-order
    EXPECT_EQ(layout.rects.size(), 5u);
}

TEST(ExtractUi, RootsAreUiEntitiesWithoutAUiParentInEntityOrder) {
    World world;
    const Entity scene_parent = world.spawn_empty(); // e.g. a 3D entity holding a UI node
    const Entity first = world.spawn(Text{"first"});
    const Entity second = world.spawn(Node{});
    const Entity held = world.spawn(Node{});
    // A parent that is not a UI entity does not count, so held is still extracted as a root.
    world.add_child(scene_parent, held);
    // Despawning before the next spawn frees the slot for reuse, so the order of spawning (second,
    // held, reused) differs from entity order.
    world.despawn(first);
    const Entity reused = world.spawn(Node{}); // takes the first's slot

    UiTree tree;
    extract_ui_tree(world, tree);
    std::vector<Entity> roots;
    for (const UiTreeNode& n : tree.nodes) {
        EXPECT_EQ(n.parent, UiTreeNode::no_parent);
        roots.push_back(n.entity);
    }
    // Sorting with Entity's own ordering keeps the expectation free of assumptions about how slots
    // and reuse are numbered.
    std::vector<Entity> expected{reused, second, held};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(roots, expected);

    // The same tree object is passed again without clearing it. Appending would leave 6 nodes in
    // place of 3.
    extract_ui_tree(world, tree);
    EXPECT_EQ(tree.nodes.size(), 3u) << "extracting again replaces the tree";
}

} // namespace
} // namespace engine
