#include "numtext/number_writer.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "numtext/bit_cast.hpp"
#include "numtext/number_reader.hpp"

namespace veskar::numtext {
namespace {

struct TextCase {
  double value;
  std::string_view text;
};

TEST(NumberWriter, WritesEveryValueRow) {
  const TextCase kCases[] = {
      {19200, " 19200"},
      {1.5, " 1.5"},
      {0.5, " .5"},
      {-3, "-3"},
      {0, " 0"},
      {0.0025, " .0025"},
      {-16, "-16"},
      {-1, "-1"},
      {65535, " 65535"},
      {0.1, " .1"},
      {1e15, " 1000000000000000"},
      {1e16, " 1D+16"},
      {123456789012345680.0, " 1.234567890123457D+17"},
      {1e-16, " .0000000000000001"},
      {1e-17, " 1D-17"},
      {1.5e-16, " 1.5D-16"},
      {0.01234567890123456, " 1.234567890123456D-02"},
      {1.5e-10, " .00000000015"},
      {1.2345678e-10, " 1.2345678D-10"},
      {3.141592653589793, " 3.141592653589793"},
      {99999999999999991611392.0, " 9.999999999999999D+22"},
      {959.57, " 959.57"},
      {2428955662083236.5, " 2428955662083236"},
      {1e308, " 1D+308"},
      {0x1p-1074, " 4.940656458412465D-324"},
      {-0.0, " 0"},
      // Layout edges: the fixed form holds k <= 16 and |k - n| <= 16.
      {1234567890123456, " 1234567890123456"},
      {9900000000000000, " 9900000000000000"},
      {12345678.9, " 12345678.9"},
      {0.1234567890123456, " .1234567890123456"},
      {1.5e-15, " .0000000000000015"},
      {1.2e17, " 1.2D+17"},
      {1e-5, " .00001"},
      {-2.5e-7, "-.00000025"},
      {1e99, " 1D+99"},
      {1e100, " 1D+100"},
      {-1e-100, "-1D-100"},
      {1.5e-9, " .0000000015"},
      {DBL_MAX, " 1.797693134862316D+308"},
      {DBL_MIN, " 2.225073858507201D-308"},
      {0.3, " .3"},
      {2.0 / 3.0, " .6666666666666666"},
      {100, " 100"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(write_number(c.value), c.text);
    char buffer[kLongestNumberText];
    EXPECT_EQ(std::string_view(buffer, write_number(c.value, buffer)), c.text);
  }
}

// The decimal exponent of the first significant digit of a number text, and its digit count.
struct TextShape {
  int leading_power = 0;
  int digits = 0;
};

TextShape shape_of(std::string_view text) {
  TextShape shape;
  int before_point = 0;
  int zeros_after_point = 0;
  bool point = false;
  bool significant = false;
  std::size_t i = 1;
  for (; i < text.size() && text[i] != 'D'; ++i) {
    if (text[i] == '.') {
      point = true;
      continue;
    }
    if (text[i] != '0') significant = true;
    if (significant) ++shape.digits;
    if (!point) ++before_point;
    if (point && !significant) ++zeros_after_point;
  }
  shape.leading_power = before_point > 0 ? before_point - 1 : -1 - zeros_after_point;
  if (i < text.size()) shape.leading_power += std::stoi(std::string(text.substr(i + 1)));
  return shape;
}

// Checks one value's text: its shape, and that reading it back lands within one unit of its 16th
// significant digit. Returns false when the text reads back as an overflow, which only the very
// largest doubles do: their 16-digit text rounds up past the largest double.
bool check_round_trip(double x) {
  const std::string text = write_number(x);
  EXPECT_GE(text.size(), 2U) << x;
  EXPECT_LE(text.size(), kLongestNumberText) << x;
  EXPECT_EQ(text[0], std::signbit(x) && x != 0 ? '-' : ' ') << text;
  if (x == 0) {
    EXPECT_EQ(text, " 0");
    return true;
  }
  // The first digit is never a zero: a point or a digit 1 to 9 follows the sign.
  EXPECT_TRUE(text[1] == '.' || (text[1] >= '1' && text[1] <= '9')) << text;
  const TextShape shape = shape_of(text);
  EXPECT_GE(shape.digits, 1) << text;
  EXPECT_LE(shape.digits, 16) << text;
  if (text.find('D') == std::string::npos) {
    EXPECT_LE(text.size(), 18U) << text;
  }

  const ReadResult back = read_number(text);
  EXPECT_EQ(back.end, text.size()) << text;
  if (back.failure == FailureCode::overflow) {
    EXPECT_GE(std::fabs(x), 1.797693134862315e308) << text;
    return false;
  }
  EXPECT_EQ(back.failure, FailureCode::none) << text;
  if (back.value == x) return true;
  const double unit = std::pow(10.0, shape.leading_power - 15);
  EXPECT_LE(std::fabs(back.value - x), unit * (1 + 1e-9))
      << text << " read back as " << back.value << " for " << x;
  return true;
}

TEST(NumberWriter, WritesEveryFiniteDoubleSoThatItReadsBack) {
  const double kSpecial[] = {DBL_MAX,   -DBL_MAX,
                             0x1p-1074, -0x1p-1074,
                             DBL_MIN,   0x0.fffffffffffffp-1022,
                             1,         -1,
                             0.1,       1e22,
                             1e-308,    9.999999999999999e22,
                             0.0,       -0.0,
                             5e-324,    2.2250738585072014e-308};
  for (double x : kSpecial) {
    SCOPED_TRACE(x);
    check_round_trip(x);
  }

  // Every exponent field equally often, subnormals included, with random fractions and signs.
  std::mt19937_64 random(1'000'003);
  int overflowing = 0;
  constexpr int kCount = 1'000'000;
  for (int i = 0; i < kCount; ++i) {
    const std::uint64_t word = random();
    const std::uint64_t field = random() % 2047;
    const std::uint64_t bits = (word & 0x800FFFFFFFFFFFFF) | (field << 52);
    if (!check_round_trip(bit_cast<double>(bits))) ++overflowing;
    if (::testing::Test::HasFailure()) FAIL() << "stopped after the first bad value";
  }
  // Only values above 1.7976931348623155E308 can overflow on reading back: a handful.
  EXPECT_LT(overflowing, 10);
}

}  // namespace
}  // namespace veskar::numtext
