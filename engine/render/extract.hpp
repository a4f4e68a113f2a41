#pragma once
// Extraction: copies what is drawn this frame out of the world into a RenderScene. Runs once a
// frame after transforms are propagated, so every pose is the derived GlobalTransform.

#include "engine/ecs/world.hpp"
#include "engine/render/render_scene.hpp"

namespace engine {

/// Whether `e` is drawn: it is unless it or an ancestor is Hidden, where an entity marked Visible
/// shows whatever its ancestors are. Entities without Visibility count as Inherited.
[[nodiscard]] bool is_visible(const World& world, Entity e);

/// Fills `scene` (after a reset) from `world`: the first Camera3d, every DirectionalLight, every
/// visible entity with both a Mesh3d and a MeshMaterial3d whose handles are set, and the
/// ClearColor and AmbientLight resources (their defaults where absent). An entity without a
/// GlobalTransform is placed by its Transform, or at the origin without either.
void extract_scene(const World& world, RenderScene& scene);

} // namespace engine
