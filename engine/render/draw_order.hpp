#pragma once
// The order in which one frame's draws are issued. Opaque draws are grouped by face culling and
// mesh (so state changes are few and draws of one mesh merge into one instanced call), near to far
// within a group (so the depth test rejects hidden pixels before they are shaded). Blended draws
// go far to near by view depth, each over what is already behind it; equal depths keep their
// extraction order, so the picture does not flicker from frame to frame.

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace engine {

struct DrawKey {
    std::uint64_t key = 0;
    std::uint32_t draw = 0; // index of the draw in the frame's list

    friend constexpr bool operator==(const DrawKey&, const DrawKey&) = default;
};

/// Distance of `world_point` in front of the camera along its view axis (negative behind it).
[[nodiscard]] float view_depth(const glm::mat4& view, glm::vec3 world_point);

/// Key for the opaque pass. `mesh` uses its low 31 bits; negative depths count as 0.
[[nodiscard]] std::uint64_t opaque_sort_key(bool cull_back_faces, std::uint32_t mesh,
                                            float view_depth);

/// Key for the blended pass: farther sorts first; negative depths count as 0.
[[nodiscard]] std::uint64_t blended_sort_key(float view_depth);

/// Sorts by key, then by draw index, so ties keep their order whatever the sort does.
void sort_draws(std::vector<DrawKey>& keys);

} // namespace engine
