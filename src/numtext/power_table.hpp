// The power table T and the scaling procedure shared by the number reader and writer.
//
// T(p) is 10^p rounded to a 64-bit significand (nearest, ties to even) for
//   p = 1..7, 8, 16, .., 56, 64, 128, .., 320 and the negatives of these: 38 entries.
// A scale by 10^E multiplies by at most one entry per octal digit of |E|, the lowest digit
// first; |E| never exceeds 346 (the reader's limit), so the top digit is at most 5.
// The table is computed here at compile time from exact integer arithmetic: 10^320 has 1064
// bits, and 1 / 10^p is developed bit by bit by long division.
#pragma once

#include <array>
#include <cstdint>

#include "numtext/extended.hpp"

namespace veskar::numtext {

namespace power_detail {

// A natural number of up to 36 32-bit limbs (1152 bits), enough for 2 * 10^320. Only the `used`
// low limbs can be nonzero, so the loops stay short for small powers.
struct Natural {
  static constexpr int kLimbs = 36;
  std::array<std::uint32_t, kLimbs> limb{};
  int used = 1;

  constexpr void multiply_small(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < used; ++i) {
      const std::uint64_t t = std::uint64_t{limb[i]} * factor + carry;
      limb[i] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limb[used++] = static_cast<std::uint32_t>(carry);
  }
  constexpr void shift_left_one() {
    std::uint32_t carry = 0;
    for (int i = 0; i < used; ++i) {
      const std::uint32_t next = limb[i] >> 31;
      limb[i] = (limb[i] << 1) | carry;
      carry = next;
    }
    if (carry != 0) limb[used++] = carry;
  }
  constexpr bool at_least(const Natural& other) const {
    for (int i = (used > other.used ? used : other.used) - 1; i >= 0; --i) {
      if (limb[i] != other.limb[i]) return limb[i] > other.limb[i];
    }
    return true;
  }
  // Precondition: *this >= other.
  constexpr void subtract(const Natural& other) {
    std::int64_t borrow = 0;
    for (int i = 0; i < used; ++i) {
      const std::int64_t t = std::int64_t{limb[i]} - other.limb[i] - borrow;
      borrow = t < 0 ? 1 : 0;
      limb[i] = static_cast<std::uint32_t>(t + (borrow << 32));
    }
  }
  constexpr bool is_zero() const {
    for (int i = 0; i < used; ++i) {
      if (limb[i] != 0) return false;
    }
    return true;
  }
  constexpr bool bit(int i) const { return ((limb[i / 32] >> (i % 32)) & 1) != 0; }
  constexpr int bit_length() const {
    for (int i = used * 32 - 1; i >= 0; --i) {
      if (bit(i)) return i + 1;
    }
    return 0;
  }
};

constexpr Natural power_of_ten(int p) {  // p <= 320
  Natural n;
  n.limb[0] = 1;
  for (; p >= 9; p -= 9) n.multiply_small(1'000'000'000);
  for (; p > 0; --p) n.multiply_small(10);
  return n;
}

// Rounds a value whose first 64 bits are `retained`, followed by the bit `round` and the
// `sticky` rest, to nearest, ties to even.
constexpr Extended round_bits(std::uint64_t retained, bool round, bool sticky,
                              std::int32_t exponent) {
  return round_product(retained, (round ? std::uint64_t{1} << 63 : 0) | (sticky ? 1 : 0), exponent);
}

constexpr Extended positive_power(int p) {
  const Natural n = power_of_ten(p);
  const int length = n.bit_length();
  std::uint64_t retained = 0;
  int i = length - 1;
  for (int taken = 0; taken < 64; ++taken, --i)
    retained = (retained << 1) | (i >= 0 && n.bit(i) ? 1 : 0);
  const bool round = i >= 0 && n.bit(i);
  bool sticky = false;
  for (int j = i - 1; j >= 0 && !sticky; --j) sticky = n.bit(j);
  return round_bits(retained, round, sticky, length - 1);
}

// 1 / 10^p by long division, one quotient bit per step; the quotient bit of step s weighs 2^-s.
// With L the bit length of 10^p, the steps before L give zero bits, so the remainder starts at
// 2^(L - 1) (below 10^p, which is no power of two) and the first step is L: about 66 steps per
// entry, which keeps the whole table within every compiler's constant-evaluation budget.
constexpr Extended negative_power(int p) {
  const Natural divisor = power_of_ten(p);
  const int length = divisor.bit_length();
  Natural remainder;
  remainder.used = (length - 1) / 32 + 1;
  remainder.limb[(length - 1) / 32] = std::uint32_t{1} << ((length - 1) % 32);
  auto next_bit = [&] {
    remainder.shift_left_one();
    if (!remainder.at_least(divisor)) return false;
    remainder.subtract(divisor);
    return true;
  };
  next_bit();  // step L: 2^L > 10^p, so the leading bit is 1
  std::uint64_t retained = 1;
  for (int taken = 1; taken < 64; ++taken) retained = (retained << 1) | (next_bit() ? 1 : 0);
  const bool round = next_bit();
  return round_bits(retained, round, !remainder.is_zero(), -length);
}

}  // namespace power_detail

// The powers for one octal digit of the exponent: entry [d] is 10^(d * 8^j); entry 0 is unused.
struct PowerRow {
  std::array<Extended, 8> positive{};
  std::array<Extended, 8> negative{};
};

constexpr std::array<PowerRow, 3> make_power_table() {
  std::array<PowerRow, 3> table{};
  constexpr std::array<int, 3> kStep{1, 8, 64};
  constexpr std::array<int, 3> kLastDigit{7, 7, 5};
  for (int j = 0; j < 3; ++j) {
    for (int d = 1; d <= kLastDigit[j]; ++d) {
      table[j].positive[d] = power_detail::positive_power(d * kStep[j]);
      table[j].negative[d] = power_detail::negative_power(d * kStep[j]);
    }
  }
  return table;
}

inline constexpr std::array<PowerRow, 3> kPowerTable = make_power_table();

// T(p) for one of the 38 exponents of the table (p = d * 8^j, d within the row's range).
constexpr Extended power_entry(int p) noexcept {
  const bool negative = p < 0;
  int magnitude = negative ? -p : p;
  int row = 0;
  while (magnitude >= 8 && magnitude % 8 == 0) {
    magnitude /= 8;
    ++row;
  }
  return negative ? kPowerTable[row].negative[magnitude] : kPowerTable[row].positive[magnitude];
}

// v * 10^e by the table, one rounded product per nonzero octal digit of |e|, lowest digit first.
// Precondition: |e| <= 383 (three octal digits, the top one at most 5).
constexpr Extended scale(Extended v, int e) noexcept {
  if (e == 0) return v;
  const bool negative = e < 0;
  unsigned magnitude = negative ? static_cast<unsigned>(-e) : static_cast<unsigned>(e);
  for (const PowerRow& row : kPowerTable) {
    const unsigned digit = magnitude & 7;
    if (digit != 0) v = multiply(v, negative ? row.negative[digit] : row.positive[digit]);
    magnitude >>= 3;
  }
  return v;
}

}  // namespace veskar::numtext
