#pragma once
// What an entity carries to be drawn, seen or lit, and the render resources. All plain data: the
// renderer reads them once a frame, after transforms and visibility have been derived.

#include "engine/assets/assets.hpp"
#include "engine/core/color.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"

#include <cstdint>
#include <numbers>

namespace engine {

/// The mesh an entity draws, in its GlobalTransform's frame.
struct Mesh3d {
    Handle<Mesh> mesh;
};

/// The material that shades an entity's Mesh3d.
struct MeshMaterial3d {
    Handle<StandardMaterial> material;
};

/// A symmetric perspective projection; the aspect ratio follows the framebuffer.
struct PerspectiveProjection {
    float fov_y = std::numbers::pi_v<float> / 4.0f; // radians, full vertical angle
    float near = 0.1f;                              // world units
    float far = 1000.0f;                            // world units
};

/// A 3D camera, looking along its entity's forward (-Z turned by its GlobalTransform). The first
/// camera found renders the frame.
struct Camera3d {
    PerspectiveProjection projection{};
};

/// A light from infinitely far away, shining along its entity's forward (-Z turned by its
/// rotation).
struct DirectionalLight {
    Color color = Color::white();
    float illuminance = 10000.0f; // lux, on a surface facing the light; no light casts shadows
};

/// Resource: the background of every frame where nothing is drawn.
struct ClearColor {
    Color color = Color::srgb(0.169f, 0.169f, 0.169f);
};

/// Resource: light arriving equally from every direction, so that faces turned away from every
/// directional light are not black.
struct AmbientLight {
    Color color = Color::white();
    float brightness = 80.0f; // cd/m^2; the camera's exposure scales it like the lights' lux
};

/// Whether an entity is drawn. Inherited (the default) follows the parent: an entity is drawn
/// unless it or one of its ancestors is Hidden. Visible shows it whatever its ancestors say.
enum class Visibility : std::uint8_t { Inherited, Hidden, Visible };

} // namespace engine
