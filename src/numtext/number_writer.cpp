#include "numtext/number_writer.hpp"

#include <array>
#include <cstdint>
#include <cstring>

#include "numtext/bit_cast.hpp"
#include "numtext/extended.hpp"
#include "numtext/power_table.hpp"

namespace veskar::numtext {
namespace {

constexpr int kDigits = 16;
constexpr std::uint64_t kTenToDigits = 10'000'000'000'000'000;  // 10^16

// The rounding bias b = 922 * 2^-64, just below half a unit of the 16th digit of a fraction in
// [0.1, 1) (that half is 2^64 / (2 * 10^16) = 922.337... units of 2^-64). c = 1 - b is exact.
constexpr std::uint64_t kBias = 922;
constexpr Extended kThreshold{0 - kBias, -1};  // (2^64 - 922) * 2^-64

// y * 2^72 is a whole number for every y from 2^-9 up; the fraction z = y + b is held so.
constexpr int kFractionBits = 72;

constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Writes the eight decimal digits of n < 10^8.
void write_eight(std::uint32_t n, char* out) noexcept {
  const std::uint32_t high = n / 10000;
  const std::uint32_t low = n % 10000;
  std::memcpy(out, &kDigitPairs[2 * (high / 100)], 2);
  std::memcpy(out + 2, &kDigitPairs[2 * (high % 100)], 2);
  std::memcpy(out + 4, &kDigitPairs[2 * (low / 100)], 2);
  std::memcpy(out + 6, &kDigitPairs[2 * (low % 100)], 2);
}

// The 16 digits of |x| = 0.d1...d16 * 10^k, truncated after the bias; returns k.
int generate_digits(std::uint64_t magnitude_bits, char (&digits)[kDigits]) noexcept {
  const Extended x = extended_from_double_bits(magnitude_bits);
  const std::int64_t biased = x.exponent + kExtendedBias;
  const std::int64_t top = static_cast<std::int64_t>(x.significand >> 56);  // 128..255
  // Q / 65536 estimates log10 of |x|: 19728 / 65536 is log10(2) within 2e-6, and the B / 256 and t
  // terms correct for the rest of the exponent's slope and for the significand's place within
  // its binade. k is Q / 65536 rounded toward minus infinity.
  const std::int64_t q = 19728 * biased + 77 * (biased >> 8) + 154 * top - 323162868;
  int k = static_cast<int>(q >= 0 ? q / 65536 : -((-q + 65535) / 65536));
  Extended y = scale(x, -k);
  if (!less(y, kThreshold)) {
    ++k;
    y = multiply(y, power_entry(-1));
  }
  // Now 0.1 <= y + b < 1, so y's leading bit is 2^-4 .. 2^-1.
  const int shift = y.exponent - 63 + kFractionBits;
  const Uint128 wide = y.significand;
  const Uint128 z = (shift >= 0 ? wide << shift : wide >> -shift) + (Uint128{kBias} << 8);
  const auto all = static_cast<std::uint64_t>((z * kTenToDigits) >> kFractionBits);
  write_eight(static_cast<std::uint32_t>(all / 100'000'000), digits);
  write_eight(static_cast<std::uint32_t>(all % 100'000'000), digits + 8);
  return k;
}

}  // namespace

std::size_t write_number(double value, char (&out)[kLongestNumberText]) noexcept {
  const auto bits = bit_cast<std::uint64_t>(value);
  const std::uint64_t magnitude_bits = bits & ~(std::uint64_t{1} << 63);
  char* p = out;
  *p++ = (bits >> 63) != 0 && magnitude_bits != 0 ? '-' : ' ';
  if (magnitude_bits == 0) {
    *p++ = '0';
    return 2;
  }

  char digits[kDigits];
  const int k = generate_digits(magnitude_bits, digits);
  int n = kDigits;
  while (n > 1 && digits[n - 1] == '0') --n;

  const int distance = k > n ? k - n : n - k;
  if (k <= kDigits && distance <= kDigits) {
    if (k >= n) {
      std::memcpy(p, digits, static_cast<std::size_t>(n));
      p += n;
      std::memset(p, '0', static_cast<std::size_t>(k - n));
      p += k - n;
    } else if (k > 0) {
      std::memcpy(p, digits, static_cast<std::size_t>(k));
      p += k;
      *p++ = '.';
      std::memcpy(p, digits + k, static_cast<std::size_t>(n - k));
      p += n - k;
    } else {
      *p++ = '.';
      std::memset(p, '0', static_cast<std::size_t>(-k));
      p += -k;
      std::memcpy(p, digits, static_cast<std::size_t>(n));
      p += n;
    }
    return static_cast<std::size_t>(p - out);
  }

  *p++ = digits[0];
  if (n > 1) {
    *p++ = '.';
    std::memcpy(p, digits + 1, static_cast<std::size_t>(n - 1));
    p += n - 1;
  }
  *p++ = 'D';
  const int power = k - 1;
  *p++ = power >= 0 ? '+' : '-';
  const int magnitude = power >= 0 ? power : -power;
  if (magnitude >= 100) {
    *p++ = static_cast<char>('0' + magnitude / 100);
  }
  std::memcpy(p, &kDigitPairs[2 * (magnitude % 100)], 2);
  p += 2;
  return static_cast<std::size_t>(p - out);
}

std::string write_number(double value) {
  char text[kLongestNumberText];
  return std::string(text, write_number(value, text));
}

}  // namespace veskar::numtext
