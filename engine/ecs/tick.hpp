#pragma once
// Change ticks: the world counts system runs, and every component write is stamped with the count
// at which it happened. 64 bits never wrap in play (a thousand runs a frame at 60 Hz last for
// millions of years), so "changed since" is a plain comparison.

#include <cstdint>

namespace engine {

using Tick = std::uint64_t;

} // namespace engine
