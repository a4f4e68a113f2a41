/*
 * Rebuilds the RenderScene from the world: background and ambient light first, then the camera,
 * the lights and last the draws. The scene is reset at the start, so nothing carries over from the
 * previous extraction. Poses come from world_matrix, and is_visible filters the draws by walking
 * up the ChildOf chain. Cameras and lights are taken without a visibility test.
 */
#include "engine/render/extract.hpp"

#include "engine/ecs/hierarchy.hpp"
#include "engine/transform/transform.hpp"

#include <glm/geometric.hpp>

namespace engine {

namespace {

// Falls back from the derived pose to the local Transform, which ignores any parent, and then to
// the identity.
glm::mat4 world_matrix(const World& world, Entity e) {
    if (const auto* g = world.get<GlobalTransform>(e)) {
        return g->matrix;
    }
    if (const auto* t = world.get<Transform>(e)) {
        return t->to_matrix();
    }
    return glm::mat4(1.0f);
}

} // namespace

// The nearest Hidden or Visible on the way up decides; Inherited or no component passes the
// question to the parent. A Visible child of a Hidden parent is therefore drawn, and so are its
// Inherited children.
bool is_visible(const World& world, Entity e) {
    // Parent chains are short; a bound keeps a corrupted cycle from hanging the frame.
    for (int depth = 0; depth < 1024 && !e.is_null(); ++depth) {
        if (const auto* v = world.get<Visibility>(e)) {
            if (*v == Visibility::Hidden) {
                return false;
            }
            if (*v == Visibility::Visible) {
                return true;
            }
        }
        const auto* parent = world.get<ChildOf>(e);
        // A parent that is no longer alive ends the chain like a missing one, so its orphans count
        // as visible.
        if (parent == nullptr || !world.alive(parent->parent)) {
            return true;
        }
        e = parent->parent;
    }
    return true;
}

void extract_scene(const World& world, RenderScene& scene) {
    scene.reset();
    const auto* clear = world.get_resource<ClearColor>();
    scene.clear_color = clear != nullptr ? clear->color : ClearColor{}.color;
    const auto* ambient = world.get_resource<AmbientLight>();
    scene.ambient = ambient != nullptr ? *ambient : AmbientLight{};

    if (const auto* cameras = world.storage_if<Camera3d>();
        cameras != nullptr && cameras->size() > 0) {
        // First means first in the storage's own order.
        const Entity e = cameras->entity_at(0);
        scene.has_camera = true;
        scene.camera.world = world_matrix(world, e);
        scene.camera.projection = cameras->get(e)->projection;
    }

    if (const auto* lights = world.storage_if<DirectionalLight>()) {
        for (const Entity e : lights->entities()) {
            const DirectionalLight& light = *lights->get(e);
            const glm::mat4 m = world_matrix(world, e);
            // The w of 0 leaves out the translation: a light's position has no effect on its
            // direction.
            const glm::vec3 forward = glm::vec3(m * glm::vec4(0.0f, 0.0f, -1.0f, 0.0f));
            const float len = glm::length(forward);
            const glm::vec4 linear = light.color.to_linear();
            // Scale is divided out here; a matrix that flattens the Z axis to zero would cause a
            // division by zero, so it gets the unrotated forward instead.
            scene.lights.push_back({len > 0.0f ? forward / len : glm::vec3(0.0f, 0.0f, -1.0f),
                                    glm::vec3(linear), light.illuminance});
        }
    }

    const auto* meshes = world.storage_if<Mesh3d>();
    const auto* materials = world.storage_if<MeshMaterial3d>();
    if (meshes == nullptr || materials == nullptr) {
        return;
    }
    // Without a single Visibility component in the world everything is visible: no entity's
    // ancestors need a look. The storages are looked up once, not per entity.
    const auto* visibility = world.storage_if<Visibility>();
    const bool any_visibility = visibility != nullptr && visibility->size() > 0;
    const auto* globals = world.storage_if<GlobalTransform>();
    scene.draws.reserve(meshes->size());
    for (const Entity e : meshes->entities()) {
        const MeshMaterial3d* material = materials->get(e);
        const Mesh3d& mesh = *meshes->get(e);
        // The ancestor walk costs most and comes last, so entities that lack a material or a set
        // handle never reach it.
        if (material == nullptr || !mesh.mesh.valid() || !material->material.valid() ||
            (any_visibility && !is_visible(world, e))) {
            continue;
        }
        const GlobalTransform* global = globals != nullptr ? globals->get(e) : nullptr;
        scene.draws.push_back({mesh.mesh.id(), material->material.id(),
                               global != nullptr ? global->matrix : world_matrix(world, e)});
    }
}

} // namespace engine
