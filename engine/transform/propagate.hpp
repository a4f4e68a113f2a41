#pragma once

#include "engine/ecs/world.hpp"

namespace engine {

/// Derives `GlobalTransform` for every entity with a `Transform`: roots take their own, children
/// compose their parent's with theirs. Only subtrees with a transform added or written, or a
/// parent link made, since `since` are recomputed; an entity without a `GlobalTransform` yet gets
/// one.
void propagate_transforms(World& world, Tick since);

} // namespace engine
