#pragma once
// The arithmetic of the score and the upgrade lines, apart from the systems that use it, so that
// it can be checked against exact values.

#include <cstdint>
#include <string>

namespace vennaroth {

/// size * size (wrapping) to the nearest float, then * speed, * density, * 1000 in 32-bit floats
/// in that order, rounded half away from zero and converted with saturation (NaN and negatives
/// give 0, 2^64 and above the largest value). Another order of the factors can be one point off.
[[nodiscard]] std::uint64_t level_score(std::uint64_t size, float speed, float density);

/// `value` rounded to the nearest hundredth with exactly two decimals: 0.30000001f gives "0.30".
[[nodiscard]] std::string two_decimals(float value);

} // namespace vennaroth
