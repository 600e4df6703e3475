// The working format of the number reader and writer: the x87 double-extended format (a 64-bit
// significand with an explicit leading bit) done in integers, so that every compiler and processor
// gives the same bits. Every product is rounded to 64 bits, to nearest, ties to even; nothing here
// depends on the processor's rounding mode, and long double is never used (it is 80-bit on x86
// only, plain double or binary128 elsewhere).
#pragma once

#include <bit>
#include <cstdint>

namespace veskar::numtext {

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Uint128;
#else
// A 32-bit processor's compiler has no 128-bit integer: this one does what the code below asks of
// one, modulo 2^128 as the built-in type does, for shifts by 0 to 127.
class Uint128 {
 public:
  constexpr Uint128(std::uint64_t low = 0) noexcept : high_(0), low_(low) {}
  constexpr explicit operator std::uint64_t() const noexcept { return low_; }

  friend constexpr Uint128 operator+(Uint128 a, Uint128 b) noexcept {
    const std::uint64_t low = a.low_ + b.low_;
    return {a.high_ + b.high_ + static_cast<std::uint64_t>(low < a.low_), low};
  }
  friend constexpr Uint128 operator-(Uint128 a, Uint128 b) noexcept {
    return {a.high_ - b.high_ - static_cast<std::uint64_t>(a.low_ < b.low_), a.low_ - b.low_};
  }
  friend constexpr Uint128 operator*(Uint128 a, Uint128 b) noexcept {
    Uint128 product = wide_product(a.low_, b.low_);
    product.high_ += a.high_ * b.low_ + a.low_ * b.high_;  // the rest lies above 2^128
    return product;
  }
  friend constexpr Uint128 operator&(Uint128 a, Uint128 b) noexcept {
    return {a.high_ & b.high_, a.low_ & b.low_};
  }
  friend constexpr Uint128 operator<<(Uint128 a, int n) noexcept {
    if (n == 0) return a;
    if (n >= 64) return {a.low_ << (n - 64), 0};
    return {(a.high_ << n) | (a.low_ >> (64 - n)), a.low_ << n};
  }
  friend constexpr Uint128 operator>>(Uint128 a, int n) noexcept {
    if (n == 0) return a;
    if (n >= 64) return {0, a.high_ >> (n - 64)};
    return {a.high_ >> n, (a.low_ >> n) | (a.high_ << (64 - n))};
  }
  constexpr Uint128& operator<<=(int n) noexcept { return *this = *this << n; }
  friend constexpr bool operator==(Uint128, Uint128) noexcept = default;
  friend constexpr bool operator<(Uint128 a, Uint128 b) noexcept {
    return a.high_ != b.high_ ? a.high_ < b.high_ : a.low_ < b.low_;
  }
  friend constexpr bool operator>(Uint128 a, Uint128 b) noexcept { return b < a; }

 private:
  constexpr Uint128(std::uint64_t high, std::uint64_t low) noexcept : high_(high), low_(low) {}

  // a * b in full, from the four products of their 32-bit halves.
  static constexpr Uint128 wide_product(std::uint64_t a, std::uint64_t b) noexcept {
    constexpr std::uint64_t kHalf = 0xFFFFFFFF;
    const std::uint64_t low_low = (a & kHalf) * (b & kHalf);
    const std::uint64_t low_high = (a & kHalf) * (b >> 32);
    const std::uint64_t high_low = (a >> 32) * (b & kHalf);
    const std::uint64_t middle = (low_low >> 32) + (low_high & kHalf) + (high_low & kHalf);
    return {(a >> 32) * (b >> 32) + (low_high >> 32) + (high_low >> 32) + (middle >> 32),
            (middle << 32) | (low_low & kHalf)};
  }

  std::uint64_t high_;
  std::uint64_t low_;
};
#endif

// value = significand * 2^(exponent - 63). A nonzero value has the top bit of its significand set,
// so `exponent` is the power of two of the leading bit (the x87 biased exponent less 16383). Zero
// is the significand 0. The 32-bit exponent is far wider than the x87's 15 bits, which already
// hold every intermediate value of the reader and the writer.
struct Extended {
  std::uint64_t significand = 0;
  std::int32_t exponent = 0;

  friend constexpr bool operator==(const Extended&, const Extended&) = default;
};

inline constexpr std::int32_t kExtendedBias = 16383;

// Exact: every 64-bit integer fits the significand.
constexpr Extended extended_from_integer(std::uint64_t n) noexcept {
  if (n == 0) return {};
  const int shift = std::countl_zero(n);
  return {n << shift, 63 - shift};
}

// Rounds a significand that is `rest` short of a 64-bit result (rest is the 64 bits below the
// retained ones, compared with the half 2^63), ties to even.
constexpr Extended round_product(std::uint64_t high, std::uint64_t rest,
                                 std::int32_t exponent) noexcept {
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
  if (rest > kHalf || (rest == kHalf && (high & 1) != 0)) {
    ++high;
    if (high == 0) return {kHalf, exponent + 1};  // 0xFFFF...F rounded up to the next power of two
  }
  return {high, exponent};
}

// a * b rounded to a 64-bit significand, to nearest, ties to even.
constexpr Extended multiply(Extended a, Extended b) noexcept {
  if (a.significand == 0 || b.significand == 0) return {};
  Uint128 product = Uint128{a.significand} * b.significand;  // in [2^126, 2^128)
  std::int32_t exponent = a.exponent + b.exponent;
  if ((product >> 127) != 0) {
    ++exponent;
  } else {
    product <<= 1;
  }
  return round_product(static_cast<std::uint64_t>(product >> 64),
                       static_cast<std::uint64_t>(product), exponent);
}

// a < b for nonnegative values.
constexpr bool less(Extended a, Extended b) noexcept {
  if (a.significand == 0 || b.significand == 0) return a.significand < b.significand;
  if (a.exponent != b.exponent) return a.exponent < b.exponent;
  return a.significand < b.significand;
}

// The magnitude of a finite double, exactly; a subnormal double becomes a normal value.
constexpr Extended extended_from_double_bits(std::uint64_t bits) noexcept {
  const auto field = static_cast<std::int32_t>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (field == 0) {
    if (fraction == 0) return {};
    const int shift = std::countl_zero(fraction);
    return {fraction << shift, -1011 - shift};  // fraction * 2^-1074
  }
  return {(fraction | (std::uint64_t{1} << 52)) << 11, field - 1023};
}

// The largest finite double, (2 - 2^-52) * 2^1023.
inline constexpr Extended kLargestDouble{0xFFFFFFFFFFFFF800, 1023};

// The bits of the nonnegative double nearest to v, ties to even, subnormals and zero included.
// Precondition: v < kLargestDouble, so the result is finite.
constexpr std::uint64_t double_bits_from_extended(Extended v) noexcept {
  if (v.significand == 0) return 0;
  if (v.exponent >= -1022) {
    std::uint64_t retained = v.significand >> 11;  // 53 bits
    const std::uint64_t rest = v.significand & 0x7FF;
    if (rest > 0x400 || (rest == 0x400 && (retained & 1) != 0)) ++retained;
    // retained lies in [2^52, 2^53]; adding it to the exponent field carries a round-up of
    // 1.11...1 into the next binade by itself.
    return (static_cast<std::uint64_t>(v.exponent + 1022) << 52) + retained;
  }
  // Subnormal: count in units of 2^-1074. The shift is at least 12 here; from 65 on the value is
  // below half a unit (v < 2^(exponent + 1) <= 2^-1075) and rounds to zero.
  const int shift = -1011 - v.exponent;
  if (shift > 64) return 0;
  const Uint128 wide = v.significand;
  std::uint64_t units = static_cast<std::uint64_t>(wide >> shift);
  const Uint128 rest = wide & ((Uint128{1} << shift) - 1);
  const Uint128 half = Uint128{1} << (shift - 1);
  if (rest > half || (rest == half && (units & 1) != 0)) ++units;
  return units;  // 2^52 units is the smallest normal double, which these bits also encode
}

}  // namespace veskar::numtext
