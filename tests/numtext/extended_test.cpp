/*
 * Checks arithmetic on magnitudes held as a 64-bit significand and a binary exponent, where {2^63,
 * 0} is one and {} is zero. Tables of worked cases cover multiplying and rounding to a double, and
 * a seeded random run sends doubles through the wide form and back.
 */
#include "numtext/extended.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <random>

#include "numtext/bit_cast.hpp"

namespace veskar::numtext {
namespace {

constexpr std::uint64_t kTop = std::uint64_t{1} << 63;

struct ProductCase {
  const char* name;
  Extended a;
  Extended b;
  Extended product;
};

// In the two-binades row, (2^64 - 1)^2 is 2^128 - 2^65 + 1: the upper half is 2^64 - 2, and as the
// product reaches 2^127 the exponent goes up by one.
TEST(Extended, RoundsEveryProductToNearestTiesToEven) {
  // (2^63 + 1)(2^63 + 2^62) = 2^126 + (2^62 + 1) 2^63 + 2^62: the kept half ends in an odd bit
  // and the rest is exactly one half, so the tie goes up to even.
  // (2^63 + 2)(2^63 + 2^61) has an even kept half and the same tie: it stays.
  const ProductCase kCases[] = {
      {"one times one", {kTop, 0}, {kTop, 0}, {kTop, 0}},
      {"exponents add", {kTop, 5}, {kTop, -7}, {kTop, -2}},
      {"tie up to even", {kTop + 1, 0}, {kTop + (kTop >> 1), 0}, {kTop + (kTop >> 1) + 2, 0}},
      {"tie stays even", {kTop + 2, 0}, {kTop + (kTop >> 2), 0}, {kTop + (kTop >> 2) + 2, 0}},
      {"product of two binades",
       {~std::uint64_t{0}, 0},
       {~std::uint64_t{0}, 0},
       {~std::uint64_t{0} - 1, 1}},
      {"zero", {}, {kTop, 3}, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(multiply(c.a, c.b), c.product);
    EXPECT_EQ(multiply(c.b, c.a), c.product);
  }
  // A round-up of an all-ones significand moves to the next power of two.
  EXPECT_EQ(round_product(~std::uint64_t{0}, kTop + 1, 5), (Extended{kTop, 6}));
  // The second argument is the dropped lower half, where kTop is exactly one half; one less than
  // that leaves significand and exponent alone.
  EXPECT_EQ(round_product(~std::uint64_t{0}, kTop - 1, 5), (Extended{~std::uint64_t{0}, 5}));
}

struct DoubleCase {
  const char* name;
  Extended in;
  double out;
};

// A normal double keeps 53 of the 64 bits, so 11 are dropped and 1 << 10 is half a unit: 3 << 10
// is one and a half units and goes to two. Below exponent -1022 fewer bits stay, down to a single
// one at -1074.
TEST(Extended, RoundsToDoubleTiesToEvenSubnormalsIncluded) {
  const DoubleCase kCases[] = {
      {"one", {kTop, 0}, 1.0},
      {"zero", {}, 0.0},
      {"tie down to even", {kTop + (1 << 10), 0}, 1.0},
      {"tie up to even", {kTop + (3 << 10), 0}, 1.0 + 0x1p-51},
      {"just above a tie", {kTop + (1 << 10) + 1, 0}, 1.0 + 0x1p-52},
      {"carry into the next binade", {~std::uint64_t{0}, 0}, 2.0},
      {"largest double", {0xFFFFFFFFFFFFF800, 1023}, DBL_MAX},
      {"largest double plus less than half", {0xFFFFFFFFFFFFFBFF, 1023}, DBL_MAX},
      {"smallest normal", {kTop, -1022}, DBL_MIN},
      {"smallest subnormal", {kTop, -1074}, 0x1p-1074},
      {"half of it ties to zero", {kTop, -1075}, 0.0},
      {"just above half", {kTop + 1, -1075}, 0x1p-1074},
      {"far below", {~std::uint64_t{0}, -1076}, 0.0},
      {"one and a half units tie to two", {kTop + (kTop >> 1), -1074}, 0x1p-1073},
      {"largest subnormal rounds into the smallest normal", {~std::uint64_t{0}, -1023}, DBL_MIN},
      {"a subnormal", {0xC000000000000000, -1030}, 0x1.8p-1030},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Bits are compared because == would let a negative zero pass for zero.
    EXPECT_EQ(double_bits_from_extended(c.in), bit_cast<std::uint64_t>(c.out));
  }
}

TEST(Extended, HoldsEveryDoubleExactly) {
  EXPECT_EQ(extended_from_double_bits(bit_cast<std::uint64_t>(0x1p-1074)), (Extended{kTop, -1074}));
  EXPECT_EQ(extended_from_double_bits(bit_cast<std::uint64_t>(DBL_MAX)), kLargestDouble);
  EXPECT_EQ(extended_from_double_bits(bit_cast<std::uint64_t>(-2.0)), (Extended{kTop, 1}));
  std::mt19937_64 random(64);
  for (int i = 0; i < 100000; ++i) {
    // The mask clears the sign, which the wide form does not keep, and the lowest exponent bit, so
    // the exponent field is at most 2046; 2047 would mean infinity or NaN.
    const std::uint64_t bits = random() & 0x7FEFFFFFFFFFFFFF;  // finite magnitudes
    ASSERT_EQ(double_bits_from_extended(extended_from_double_bits(bits)), bits);
  }
}

TEST(Extended, ComparesMagnitudes) {
  EXPECT_FALSE(less(kLargestDouble, kLargestDouble));  // the reader's overflow includes equality
  EXPECT_TRUE(less({0xFFFFFFFFFFFFF7FF, 1023}, kLargestDouble));
  EXPECT_TRUE(less({kTop, 1022}, kLargestDouble));
  EXPECT_FALSE(less({kTop, 1024}, kLargestDouble));
  EXPECT_TRUE(less({}, {kTop, -5000}));
  EXPECT_FALSE(less({}, {}));
  // 10 is 1.25 times 2^3: shifted left by 60, its top bit reaches bit 63, and 63 - 60 gives the
  // exponent.
  EXPECT_EQ(extended_from_integer(10), (Extended{0xA000000000000000, 3}));
}

}  // namespace
}  // namespace veskar::numtext
