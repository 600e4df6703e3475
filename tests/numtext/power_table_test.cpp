#include "numtext/power_table.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace veskar::numtext {
namespace {

// A plain natural number for checking the table, independent of the table's own arithmetic: the
// table divides to get 1 / 10^p; this check multiplies back.
class Big {
 public:
  explicit Big(std::uint64_t n) {
    while (n != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(n));
      n >>= 32;
    }
  }
  static Big power_of_ten(int p) {
    Big b(1);
    for (int i = 0; i < p; ++i) b.multiply(10);
    return b;
  }
  static Big power_of_two(int p) {
    Big b(1);
    b.shift_left(p);
    return b;
  }
  // factor = high * 2^32 + low, as two small products.
  void multiply(std::uint64_t factor) {
    Big high = *this;
    multiply_small(static_cast<std::uint32_t>(factor));
    high.multiply_small(static_cast<std::uint32_t>(factor >> 32));
    high.shift_left(32);
    add(high);
  }
  void shift_left(int bits) {
    for (int i = 0; i < bits; ++i) multiply_small(2);
  }
  friend bool operator<(const Big& a, const Big& b) { return compare(a, b) < 0; }
  // |a - b|
  static Big distance(const Big& a, const Big& b) {
    if (compare(a, b) < 0) return distance(b, a);
    Big d = a;
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < d.limbs_.size(); ++i) {
      std::int64_t t = std::int64_t{d.limbs_[i]} - (i < b.limbs_.size() ? b.limbs_[i] : 0) - borrow;
      borrow = t < 0;
      d.limbs_[i] = static_cast<std::uint32_t>(t + (borrow << 32));
    }
    d.trim();
    return d;
  }

 private:
  void multiply_small(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto& l : limbs_) {
      const std::uint64_t t = std::uint64_t{l} * factor + carry;
      l = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    trim();
  }
  void add(const Big& other) {
    if (limbs_.size() < other.limbs_.size()) limbs_.resize(other.limbs_.size());
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      const std::uint64_t t =
          std::uint64_t{limbs_[i]} + (i < other.limbs_.size() ? other.limbs_[i] : 0) + carry;
      limbs_[i] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  static int compare(const Big& a, const Big& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }
  std::vector<std::uint32_t> limbs_;
};

constexpr int kTableExponents[] = {1,  2,  3,  4,  5,  6,   7,   8,   16, 24,
                                   32, 40, 48, 56, 64, 128, 192, 256, 320};

// T(p) = s * 2^(e - 63) is 10^p rounded to nearest: its error is below half a unit of the
// significand (an exact tie cannot occur, 10^p being no dyadic fraction for p < 0 and exact or
// far from a tie for p > 0).
TEST(PowerTable, HoldsThePowersOfTenRoundedToSixtyFourBits) {
  int entries = 0;
  for (int p : kTableExponents) {
    for (int sign : {1, -1}) {
      SCOPED_TRACE(sign * p);
      const Extended t = power_entry(sign * p);
      ASSERT_NE(t.significand >> 63, 0U);
      ++entries;
      const int unit = t.exponent - 63;  // the weight of the significand's last bit
      if (sign > 0 && unit >= 1) {
        // |s * 2^unit - 10^p| < 2^(unit - 1)
        Big value(t.significand);
        value.shift_left(unit);
        EXPECT_TRUE(Big::distance(value, Big::power_of_ten(p)) < Big::power_of_two(unit - 1));
      } else if (sign > 0) {
        // 10^p has at most 64 bits: exact, s = 10^p * 2^-unit.
        Big power = Big::power_of_ten(p);
        power.shift_left(-unit);
        EXPECT_TRUE(Big::distance(Big(t.significand), power) < Big(1));
      } else {
        // |s * 2^unit - 10^-p| < 2^unit / 2  <=>  |2 s 10^p - 2^(1 - unit)| < 10^p.
        Big product(t.significand);
        product.multiply(2);
        for (int i = 0; i < p; ++i) product.multiply(10);
        EXPECT_TRUE(Big::distance(product, Big::power_of_two(1 - unit)) < Big::power_of_ten(p));
      }
    }
  }
  EXPECT_EQ(entries, 38);
}

TEST(PowerTable, MatchesWellKnownBitPatterns) {
  EXPECT_EQ(power_entry(1), (Extended{0xA000000000000000, 3}));
  EXPECT_EQ(power_entry(-1), (Extended{0xCCCCCCCCCCCCCCCD, -4}));
  EXPECT_EQ(power_entry(-8), (Extended{0xABCC77118461CEFD, -27}));
  EXPECT_EQ(power_entry(64), (Extended{0xC2781F49FFCFA6D5, 212}));
}

TEST(PowerTable, ScalesByTheLowestOctalDigitFirst) {
  const Extended one = extended_from_integer(1);
  // 10^-13 is T(-5) then T(-8); the other order can differ in the last bit, so the order is
  // observable. Both are checked against an explicit product chain.
  EXPECT_EQ(scale(one, -13), multiply(multiply(one, power_entry(-5)), power_entry(-8)));
  EXPECT_EQ(scale(one, 346),
            multiply(multiply(multiply(one, power_entry(2)), power_entry(24)), power_entry(320)));
  EXPECT_EQ(scale(one, -346), multiply(multiply(multiply(one, power_entry(-2)), power_entry(-24)),
                                       power_entry(-320)));
  EXPECT_EQ(scale(one, 0), one);
  EXPECT_EQ(scale(one, 7), power_entry(7));
  EXPECT_EQ(scale(extended_from_integer(5), 3), extended_from_integer(5000));
}

}  // namespace
}  // namespace veskar::numtext
