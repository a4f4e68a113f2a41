#pragma once
// Test helpers for the level builders: run a builder into a fresh world and read back what it
// queued, piece by piece, in the order the queue applied it.

#include "engine/ecs/commands.hpp"
#include "engine/physics/components.hpp"
#include "engine/render/components.hpp"
#include "engine/transform/transform.hpp"
#include "maze/maze.hpp"
#include "wendrils/wendrils.hpp"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace glm {
inline void PrintTo(const vec3& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
} // namespace glm

namespace engine {
inline void PrintTo(const Color& c, std::ostream* os) {
    *os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
} // namespace engine

namespace vennaroth::test {

/// A world with the two asset stores, into which a builder queues through `commands()`.
struct LevelWorld {
    engine::World world;
    engine::CommandQueue queue;
    engine::Assets<engine::Mesh> meshes;
    engine::Assets<engine::StandardMaterial> materials;

    engine::Commands commands() { return engine::Commands(world, queue); }
    void apply() { queue.apply(world); }
};

/// One spawned entity as the builders describe it.
struct Piece {
    engine::Entity entity;
    bool drawn = false;                 // mesh and material
    bool solid = false;                 // static or kinematic body and collider
    bool wendril = false;               // carries Wendril
    glm::vec3 at{0.0f};                 // translation
    glm::vec3 collider_size{0.0f};      // full box size (solid boxes only)
    glm::vec3 mesh_size{0.0f};          // full size of the mesh's bounding box (drawn only)
    const engine::Mesh* mesh = nullptr; // drawn only
    const engine::StandardMaterial* material = nullptr;
    engine::AssetId<engine::Mesh> mesh_id;
    engine::AssetId<engine::StandardMaterial> material_id;
};

/// Every MazeElement entity in the order the queue applied it (the storage keeps insertion order
/// in a world that has despawned nothing).
inline std::vector<Piece> pieces(LevelWorld& level) {
    std::vector<Piece> out;
    engine::World& w = level.world;
    const auto* elements = w.storage_if<MazeElement>();
    if (elements == nullptr) {
        return out;
    }
    for (engine::Entity e : elements->entities()) {
        Piece p;
        p.entity = e;
        p.wendril = w.has<Wendril>(e);
        if (const auto* t = w.get<engine::Transform>(e)) {
            p.at = t->translation;
        }
        const auto* mesh = w.get<engine::Mesh3d>(e);
        const auto* material = w.get<engine::MeshMaterial3d>(e);
        p.drawn = mesh != nullptr && material != nullptr;
        if (mesh != nullptr) {
            p.mesh_id = mesh->mesh.id();
            p.mesh = level.meshes.get(mesh->mesh);
            if (p.mesh != nullptr) {
                p.mesh_size = engine::compute_aabb(*p.mesh).half_extents * 2.0f;
            }
        }
        if (material != nullptr) {
            p.material_id = material->material.id();
            p.material = level.materials.get(material->material);
        }
        const auto* collider = w.get<engine::Collider>(e);
        p.solid = collider != nullptr && w.has<engine::RigidBody>(e);
        if (collider != nullptr && collider->shape == engine::Collider::Shape::Box) {
            p.collider_size = collider->half_extents * 2.0f;
        }
        out.push_back(p);
    }
    return out;
}

/// Checks a material against a colour and blending with every other setting at its default.
inline void expect_material(const engine::StandardMaterial* m, engine::Color color,
                            engine::AlphaMode mode) {
    ASSERT_NE(m, nullptr);
    const engine::StandardMaterial defaults;
    EXPECT_EQ(m->base_color, color);
    EXPECT_EQ(m->alpha_mode, mode);
    EXPECT_EQ(m->perceptual_roughness, defaults.perceptual_roughness);
    EXPECT_EQ(m->metallic, defaults.metallic);
    EXPECT_EQ(m->reflectance, defaults.reflectance);
    EXPECT_EQ(m->cull_back_faces, defaults.cull_back_faces);
}

} // namespace vennaroth::test
