#pragma once
// One frame as the renderer sees it: what the world holds for drawing, copied out once a frame
// after transforms and visibility are final. Plain data without GL, so building it (extraction) is
// tested without a window, and the vectors keep their capacity from frame to frame.

#include "engine/assets/assets.hpp"
#include "engine/core/color.hpp"
#include "engine/render/components.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace engine {

struct RenderCamera {
    glm::mat4 world{1.0f}; // the camera's world pose
    PerspectiveProjection projection{};
};

struct RenderLight {
    glm::vec3 direction{0.0f, 0.0f, -1.0f}; // unit vector the light travels along
    glm::vec3 color{1.0f};                  // linear
    float illuminance = 0.0f;               // lux
};

struct RenderDraw {
    AssetId<Mesh> mesh;
    AssetId<StandardMaterial> material;
    glm::mat4 world{1.0f};
};

struct RenderScene {
    bool has_camera = false; // without a camera only the background is drawn
    RenderCamera camera;
    std::vector<RenderLight> lights;
    std::vector<RenderDraw> draws;
    Color clear_color = ClearColor{}.color;
    AmbientLight ambient{};

    /// Empties the scene for the next frame, keeping the allocations.
    void reset() {
        has_camera = false;
        lights.clear();
        draws.clear();
    }
};

} // namespace engine
