/*
 * Flattens the world's UI entities into one list in which a node refers to its parent by index.
 * Root candidates come from the Node and Text storages, are sorted and made unique, and each is
 * then walked depth first through its Children. The root list is scratch space kept in the tree,
 * so its memory is reused when the same tree is filled again.
 */
#include "engine/ui/extract_ui.hpp"

#include "engine/ecs/hierarchy.hpp"

#include <algorithm>

namespace engine {

namespace {

bool is_ui(const World& world, Entity e) {
    return world.has<Node>(e) || world.has<Text>(e);
}

// A dead parent counts like none, and a UI entity below a non-UI one starts a tree of its own.
bool is_root(const World& world, Entity e) {
    const ChildOf* parent = world.get<ChildOf>(e);
    return parent == nullptr || !world.alive(parent->parent) || !is_ui(world, parent->parent);
}

void visit(const World& world, Entity e, std::uint32_t parent, UiTree& tree) {
    UiTreeNode node{.entity = e, .parent = parent};
    if (const Node* n = world.get<Node>(e)) {
        node.node = *n;
    }
    if (const BackgroundColor* background = world.get<BackgroundColor>(e)) {
        node.background = background->color;
    }
    if (const Text* text = world.get<Text>(e)) {
        UiText run{.value = text->value};
        if (const TextFont* font = world.get<TextFont>(e)) {
            run.font_size = font->font_size;
        }
        if (const TextColor* color = world.get<TextColor>(e)) {
            run.color = color->color;
        }
        node.text = run;
    }
    // Read before the push, the size is this node's own index. Children get the index rather than
    // a pointer because the vector may reallocate as they are appended.
    const auto index = static_cast<std::uint32_t>(tree.nodes.size());
    tree.nodes.push_back(node);
    if (const Children* children = world.get<Children>(e)) {
        for (const Entity child : children->entities) {
            if (world.alive(child) && is_ui(world, child)) {
                visit(world, child, index, tree);
            }
        }
    }
}

template <typename C>
void collect_roots(const World& world, std::vector<Entity>& roots) {
    if (const Storage<C>* storage = world.storage_if<C>()) {
        for (const Entity e : storage->entities()) {
            if (is_root(world, e)) {
                roots.push_back(e);
            }
        }
    }
}

} // namespace

void extract_ui_tree(const World& world, UiTree& tree) {
    tree.nodes.clear();
    std::vector<Entity>& roots = tree.extract_roots;
    roots.clear();
    collect_roots<Node>(world, roots);
    collect_roots<Text>(world, roots);
    // Storage order changes as entities come and go; entity order does not.
    std::sort(roots.begin(), roots.end());
    // An entity with both Node and Text was collected twice; unique drops only adjacent
    // duplicates, so it relies on the sort.
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    for (const Entity root : roots) {
        visit(world, root, UiTreeNode::no_parent, tree);
    }
}

} // namespace engine
