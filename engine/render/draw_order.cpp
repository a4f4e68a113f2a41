/*
 * Packs what a draw is sorted by into one 64-bit integer, most important part in the highest bits,
 * so that sort_draws needs only integer comparisons for either pass.
 */
#include "engine/render/draw_order.hpp"

#include <algorithm>
#include <bit>
#include <glm/vec4.hpp>

namespace engine {

namespace {
// A non-negative float's bit pattern grows with its value, so depths sort as integers.
std::uint32_t depth_bits(float depth) {
    // The comparison also turns NaN into 0.
    return std::bit_cast<std::uint32_t>(depth > 0.0f ? depth : 0.0f);
}
} // namespace

float view_depth(const glm::mat4& view, glm::vec3 world_point) {
    return -(view * glm::vec4(world_point, 1.0f)).z;
}

std::uint64_t opaque_sort_key(bool cull_back_faces, std::uint32_t mesh, float depth) {
    // Bit 63 is set for two-sided draws, bits 32 to 62 hold the mesh and the low 32 the depth:
    // culled, mesh 3, depth 1.0 gives 0x000000033f800000.
    return (std::uint64_t{cull_back_faces ? 0u : 1u} << 63) |
           (std::uint64_t{mesh & 0x7fffffffu} << 32) | depth_bits(depth);
}

std::uint64_t blended_sort_key(float depth) {
    // Inverting the bits reverses the order, so depth 2 gets a smaller key than depth 1.
    return ~std::uint64_t{depth_bits(depth)};
}

void sort_draws(std::vector<DrawKey>& keys) {
    std::sort(keys.begin(), keys.end(), [](const DrawKey& a, const DrawKey& b) {
        return a.key != b.key ? a.key < b.key : a.draw < b.draw;
    });
}

} // namespace engine
