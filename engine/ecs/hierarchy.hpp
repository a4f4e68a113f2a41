#pragma once
// Parent links. A child carries `ChildOf`; its parent carries `Children`, kept in step by the
// world's commands (spawn as child, despawn with descendants). Transforms and visibility
// propagate down these links; despawning a parent despawns its whole subtree.

#include "engine/ecs/entity.hpp"

#include <vector>

namespace engine {

struct ChildOf {
    Entity parent;
};

struct Children {
    std::vector<Entity> entities; // in the order the children were added
};

} // namespace engine
