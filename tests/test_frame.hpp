#pragma once
// The one time step by which every fixture steps its world: a frame at 60 Hz.

namespace engine::test {
inline constexpr float frame = 1.0f / 60.0f;
} // namespace engine::test

namespace vennaroth::test {
using engine::test::frame;
} // namespace vennaroth::test
