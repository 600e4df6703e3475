/*
 * Checks round_to_single bit for bit, first on a table of chosen doubles at the edges of rounding,
 * then on a million random bit patterns with the processor's own conversion as the reference. Both
 * tests pass each float through bits_of before comparing, and check the overflow flag apart from
 * the value.
 */
#include "numtext/single.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>

#include "numtext/bit_cast.hpp"

namespace veskar::numtext {
namespace {

// Comparing bits rather than floats keeps the sign of zero in the test: == takes -0.0F and 0.0F as
// equal, so a lost sign in the 1e-50 rows would go unnoticed.
std::uint32_t bits_of(float f) {
  return bit_cast<std::uint32_t>(f);
}

struct SingleCase {
  const char* name;
  double in;
  float out;
  bool overflow;
};

TEST(RoundToSingle, RoundsToNearestTiesToEven) {
  const SingleCase kCases[] = {
      {"one", 1.0, 1.0F, false},
      {"a tenth", 0.1, 0.1F, false},
      {"negative zero", -0.0, -0.0F, false},
      {"tie below goes to even", 1.0 + 0x1p-24, 1.0F, false},
      {"tie above goes to even", 1.0 + 3 * 0x1p-24, 1.0F + 0x1p-22F, false},
      {"just above a tie", 1.0 + 0x1p-24 + 0x1p-52, 1.0F + 0x1p-23F, false},
      {"carry into the next binade", 2.0 - 0x1p-25, 2.0F, false},
      {"largest float", FLT_MAX, FLT_MAX, false},
      {"just below the overflow tie", 0x1.ffffffp127 - 0x1p75, FLT_MAX, false},
      {"overflow tie rounds up", 0x1.ffffffp127, INFINITY, true},
      {"3.4E38 is near the largest float", 3.4e38, 3.4e38F, false},
      {"1E39 overflows", 1e39, INFINITY, true},
      {"negative overflow", -1e39, -INFINITY, true},
      {"too small becomes zero", 1e-50, 0.0F, false},
      {"and keeps its sign", -1e-50, -0.0F, false},
      {"smallest subnormal", 0x1p-149, 0x1p-149F, false},
      {"half of it ties to zero", 0x1p-150, 0.0F, false},
      {"above half rounds up", 0x1p-150 + 0x1p-200, 0x1p-149F, false},
      {"one and a half units tie to two", 0x1.8p-149, 0x1p-148F, false},
      {"two and a half units tie to two", 0x1.4p-148, 0x1p-148F, false},
      {"largest subnormal rounds into the smallest normal", 0x1p-126 - 0x1p-150, 0x1p-126F, false},
      {"subnormal double", 0x1p-1074, 0.0F, false},
      {"negative subnormal double", -0x1p-1074, -0.0F, false},
      {"largest double", DBL_MAX, INFINITY, true},
      {"infinity", INFINITY, INFINITY, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const SingleResult r = round_to_single(c.in);
    EXPECT_EQ(bits_of(r.value), bits_of(c.out));
    EXPECT_EQ(r.overflow, c.overflow);
  }
  // NaN stays out of the table because a row would pin its whole bit pattern; here just its kind,
  // its sign and the clear overflow flag count.
  const SingleResult nan = round_to_single(-NAN);
  EXPECT_TRUE(std::isnan(nan.value));
  EXPECT_TRUE(std::signbit(nan.value));
  EXPECT_FALSE(nan.overflow);
}

// The processor's conversion in its default mode (nearest, ties to even) is the oracle here.
TEST(RoundToSingle, AgreesWithTheDefaultRoundingOfTheProcessor) {
  std::mt19937_64 random(32);
  for (int i = 0; i < 1'000'000; ++i) {
    // Exponents around the float range, where every case of the rounding lives.
    const std::uint64_t field = 1023 - 160 + random() % 300;
    // The mask keeps the sign and the 52 fraction bits, and field fills the gap with 863 to 1162,
    // which means exponents -160 to 139. Neither 0 nor 2047 can occur, so the input is finite and
    // an infinite expected value can come from overflow alone.
    const std::uint64_t bits = (random() & 0x800FFFFFFFFFFFFF) | (field << 52);
    const double in = bit_cast<double>(bits);
    const auto expected = static_cast<float>(in);
    const SingleResult r = round_to_single(in);
    ASSERT_EQ(bits_of(r.value), bits_of(expected)) << in;
    ASSERT_EQ(r.overflow, std::isinf(expected)) << in;
  }
}

}  // namespace
}  // namespace veskar::numtext
