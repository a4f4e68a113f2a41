/*
 * Draws integers, booleans and floats from a source that belongs to the calling thread. The base
 * class derives ranges, booleans and floats from raw integer draws, so a generator need only
 * supply those. The scripted source instead logs each request and replays listed values. A guard
 * swaps the thread's source and restores the earlier one.
 */
#include "engine/core/random.hpp"

#include "engine/core/check.hpp"

#include <random>

namespace engine {

std::uint64_t RandomSource::next_u64() {
    const std::uint64_t high = next_u32();
    return (high << 32) | next_u32();
}

std::uint64_t RandomSource::range(std::uint64_t low, std::uint64_t high) {
    ENGINE_CHECK(low < high, "random range must not be empty");
    // With span 10, UINT64_MAX % 10 is 5, so the top six values are redrawn and the rest map
    // evenly onto ten remainders.
    const std::uint64_t span = high - low;
    // Rejection keeps every value equally likely: draws in the final partial block of 2^64 are
    // redrawn.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t x;
    do {
        x = next_u64();
    } while (x >= limit && limit != 0);
    return low + x % span;
}

bool RandomSource::boolean() {
    return (next_u32() >> 31) != 0;
}

float RandomSource::unit_float() {
    // 24 random bits scaled by 2^-24: every value is exact and 1.0 is never reached.
    return static_cast<float>(next_u32() >> 8) * 0x1p-24f;
}

namespace {
std::uint64_t splitmix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
std::uint64_t rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}
} // namespace

// Each splitmix call advances the local seed, so the four words differ and even seed 0 avoids the
// all-zero state, which xoshiro could never leave.
SeededRandom::SeededRandom(std::uint64_t seed) {
    for (auto& s : s_) {
        s = splitmix(seed);
    }
}

std::uint64_t SeededRandom::next_u64() {
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    // Saved before s_[1] changes below; the order of these updates defines the sequence.
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

std::uint64_t ScriptedRandom::take() {
    return next_ < values_.size() ? values_[next_++] : 0;
}

std::uint32_t ScriptedRandom::next_u32() {
    draws_.push_back({RandomDraw::Kind::U32});
    return static_cast<std::uint32_t>(take());
}

std::uint64_t ScriptedRandom::range(std::uint64_t low, std::uint64_t high) {
    draws_.push_back({RandomDraw::Kind::Range, low, high});
    const std::uint64_t v = take();
    // An exhausted script yields 0, so range(1, 7) then aborts here.
    ENGINE_CHECK(v >= low && v < high, "scripted draw outside the range asked for");
    return v;
}

bool ScriptedRandom::boolean() {
    draws_.push_back({RandomDraw::Kind::Boolean});
    return take() != 0;
}

float ScriptedRandom::unit_float() {
    draws_.push_back({RandomDraw::Kind::UnitFloat});
    // A scripted 0x80000000 gives 0.5.
    return static_cast<float>(static_cast<std::uint32_t>(take()) >> 8) * 0x1p-24f;
}

namespace {
thread_local RandomSource* substitute = nullptr;

SeededRandom& own_generator() {
    thread_local SeededRandom generator{[] {
        std::random_device device;
        return (std::uint64_t{device()} << 32) | device();
    }()};
    return generator;
}
} // namespace

// Guards nest, so they must end in reverse order, on the thread that made them, while the source
// still lives.
ScopedRandom::ScopedRandom(RandomSource& source) : previous_(substitute) {
    substitute = &source;
}
ScopedRandom::~ScopedRandom() {
    substitute = previous_;
}

RandomSource& thread_random() {
    return substitute != nullptr ? *substitute : own_generator();
}

} // namespace engine
