#include "numtext/single.hpp"

#include <cstdint>

#include "numtext/bit_cast.hpp"

namespace veskar::numtext {

SingleResult round_to_single(double value) noexcept {
  const auto bits = bit_cast<std::uint64_t>(value);
  const std::uint32_t sign = static_cast<std::uint32_t>(bits >> 63) << 31;
  const auto field = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  constexpr std::uint32_t kInfinity = 0x7F800000;

  if (field == 0x7FF) {
    if (fraction == 0) return {bit_cast<float>(sign | kInfinity), true};
    return {bit_cast<float>(sign | kInfinity | 0x00400000), false};
  }
  // A subnormal double lies below 2^-1022, far under half the smallest subnormal float (2^-150).
  if (field == 0) return {bit_cast<float>(sign), false};

  // |value| = significand * 2^(exponent - 52), the significand with its leading bit.
  const std::uint64_t significand = fraction | (std::uint64_t{1} << 52);
  const int exponent = field - 1023;
  if (exponent > 127) return {bit_cast<float>(sign | kInfinity), true};

  // Normal floats keep 24 of the 53 bits; below 2^-126 the unit is 2^-149, so fewer remain. From
  // a shift of 54 on, the value is below half that unit (significand < 2^53) and becomes zero.
  const int shift = exponent >= -126 ? 29 : -97 - exponent;
  if (shift > 54) return {bit_cast<float>(sign), false};
  std::uint64_t retained = significand >> shift;
  const std::uint64_t rest = significand & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  if (rest > half || (rest == half && (retained & 1) != 0)) ++retained;

  // Adding the retained bits (the leading one included) to the field below carries a round-up into
  // the next binade, or from the largest subnormal into the smallest normal, by itself.
  const std::uint64_t magnitude =
      exponent >= -126 ? (static_cast<std::uint64_t>(exponent + 126) << 23) + retained : retained;
  if (magnitude >= kInfinity) return {bit_cast<float>(sign | kInfinity), true};
  return {bit_cast<float>(sign | static_cast<std::uint32_t>(magnitude)), false};
}

}  // namespace veskar::numtext
