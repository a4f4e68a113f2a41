#pragma once
// Extraction: copies the world's UI entities into a UiTree once a frame, in the pre-order that
// layout_ui expects. A UI entity carries Node or Text; a root is one whose ChildOf parent, if
// any, is not a UI entity. Roots are taken in entity order, so that overlays spawned one after
// another paint in a stable order; the children of each node follow its Children component.

#include "engine/ecs/world.hpp"
#include "engine/ui/layout.hpp"

namespace engine {

/// Fills `tree` (after clearing it) from `world`. Text values are viewed, not copied: the tree
/// is valid until the world's Text components change. A node's missing TextFont and TextColor
/// take their defaults; a Text entity without Node gets the default Node.
void extract_ui_tree(const World& world, UiTree& tree);

} // namespace engine
