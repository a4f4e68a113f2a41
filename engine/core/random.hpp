#pragma once
// Random numbers: one generator per thread, seeded from the operating system, so no two runs draw
// alike. Code that draws calls the free functions below, which use the calling thread's source.
// Tests put a seeded or scripted source in its place for the calling thread with `ScopedRandom`.

#include <cstdint>
#include <vector>

namespace engine {

/// A source of draws. The default source is a xoshiro256** generator; tests substitute others.
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    /// A uniform 32-bit value.
    virtual std::uint32_t next_u32() = 0;
    /// A uniform integer in [low, high); requires low < high.
    virtual std::uint64_t range(std::uint64_t low, std::uint64_t high);
    /// A fair boolean.
    virtual bool boolean();
    /// A uniform float in [0, 1).
    virtual float unit_float();

  protected:
    virtual std::uint64_t next_u64();
};

/// The default generator, seedable for reproducible tests.
class SeededRandom final : public RandomSource {
  public:
    explicit SeededRandom(std::uint64_t seed);
    std::uint32_t next_u32() override { return static_cast<std::uint32_t>(next_u64() >> 32); }

  protected:
    std::uint64_t next_u64() override;

  private:
    std::uint64_t s_[4];
};

/// What a scripted source was asked for, in order.
struct RandomDraw {
    enum class Kind : std::uint8_t { U32, Range, Boolean, UnitFloat } kind;
    std::uint64_t low = 0, high = 0; // the range asked for (Range only)
    friend bool operator==(const RandomDraw&, const RandomDraw&) = default;
};

/// Answers draws from a list of values, in order, whatever kind is asked: a range draw returns the
/// value (it must lie in the range), a boolean draw returns value != 0, a 32-bit draw the value
/// truncated. Past the end of the list every draw answers 0 (false). Every draw is logged.
class ScriptedRandom final : public RandomSource {
  public:
    explicit ScriptedRandom(std::vector<std::uint64_t> values) : values_(std::move(values)) {}
    std::uint32_t next_u32() override;
    std::uint64_t range(std::uint64_t low, std::uint64_t high) override;
    bool boolean() override;
    float unit_float() override;

    [[nodiscard]] const std::vector<RandomDraw>& draws() const { return draws_; }

  private:
    std::uint64_t take();
    std::vector<std::uint64_t> values_;
    std::size_t next_ = 0;
    std::vector<RandomDraw> draws_;
};

/// Puts `source` in place of the calling thread's generator until the guard goes.
class ScopedRandom {
  public:
    explicit ScopedRandom(RandomSource& source);
    ~ScopedRandom();
    ScopedRandom(const ScopedRandom&) = delete;
    ScopedRandom& operator=(const ScopedRandom&) = delete;

  private:
    RandomSource* previous_;
};

/// The calling thread's source: its substitute if one is in place, else its own generator.
RandomSource& thread_random();

namespace random {
inline std::uint32_t next_u32() {
    return thread_random().next_u32();
}
inline std::uint64_t range(std::uint64_t low, std::uint64_t high) {
    return thread_random().range(low, high);
}
inline bool boolean() {
    return thread_random().boolean();
}
inline float unit_float() {
    return thread_random().unit_float();
}
} // namespace random

} // namespace engine
