#pragma once
// Entity ids: an index into the world's slots plus the generation of that slot, so an id kept
// after its entity was despawned never names the entity that later reuses the slot.

#include <compare>
#include <cstdint>
#include <functional>

namespace engine {

struct Entity {
    std::uint32_t index = UINT32_MAX;
    std::uint32_t generation = 0;

    /// Packs the id into 64 bits, for backends that key their own objects by entity.
    [[nodiscard]] constexpr std::uint64_t bits() const {
        return (std::uint64_t{generation} << 32) | index;
    }
    [[nodiscard]] constexpr bool is_null() const { return index == UINT32_MAX; }

    friend constexpr auto operator<=>(Entity, Entity) = default;
};

inline constexpr Entity null_entity{};

} // namespace engine

template <>
struct std::hash<engine::Entity> {
    std::size_t operator()(engine::Entity e) const noexcept {
        return std::hash<std::uint64_t>{}(e.bits());
    }
};
