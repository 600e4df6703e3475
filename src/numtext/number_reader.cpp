#include "numtext/number_reader.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "numtext/bit_cast.hpp"
#include "numtext/extended.hpp"
#include "numtext/number_reader_detail.hpp"
#include "numtext/power_table.hpp"

namespace veskar::numtext {
namespace {

// At most this many bytes are looked at from the first byte of a form.
constexpr std::size_t kWindow = 255;
// M holds this many significant digits; 10^18 < 2^63, so M is exact in the working format.
constexpr int kDigitsInM = 18;
constexpr int kExponentCap = 32767;
// E is held here: the widest scale the writer's table serves, and far enough out that every
// smaller E already reads as zero and every larger one overflows.
constexpr int kLowestScale = -346;
constexpr int kHighestScale = 314;

constexpr std::array<std::uint64_t, kDigitsInM + 1> kTenTo = [] {
  std::array<std::uint64_t, kDigitsInM + 1> t{};
  t[0] = 1;
  for (std::size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] * 10;
  return t;
}();

// Passed over anywhere inside a decimal number.
constexpr bool is_ignored(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

constexpr bool is_digit(char c) noexcept {
  return static_cast<unsigned char>(c - '0') < 10;
}

constexpr bool is_suffix(char c) noexcept {
  return c == '%' || c == '&' || c == '!' || c == '#';
}

constexpr bool is_exponent_letter(char c) noexcept {
  return (c | 0x20) == 'e' || (c | 0x20) == 'd';
}

// Takes a "+" or "-" at `i`; true for "-".
constexpr bool take_sign(const char* data, std::size_t& i, std::size_t limit) noexcept {
  if (i >= limit || (data[i] != '+' && data[i] != '-')) return false;
  return data[i++] == '-';
}

// What a suffix byte does to the number it ends: "!" and "#" nothing, "%" and "&" a type mismatch
// unless the number is in integer form and within -32768..32767 or -2147483648..2147483647.
// `fits` is false for a number that does not fit any.
FailureCode suffix_failure(char suffix, bool integer_form, bool fits, double value) noexcept {
  if (suffix != '%' && suffix != '&') return FailureCode::none;
  const bool in_range = integer_form && fits &&
                        (suffix == '%' ? value >= -32768.0 && value <= 32767.0
                                       : value >= -2147483648.0 && value <= 2147483647.0);
  return in_range ? FailureCode::none : FailureCode::type_mismatch;
}

// Eight ASCII digits in a little-endian block of eight bytes: every byte is 0x30..0x39.
constexpr bool eight_digits(std::uint64_t chunk) noexcept {
  constexpr std::uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0;
  // Adding 6 carries a byte 0x3A..0x3F into 0x4_, which the second test catches.
  return ((chunk & kHighNibbles) | (((chunk + 0x0606060606060606) & kHighNibbles) >> 4)) ==
         0x3333333333333333;
}

// The value of eight ASCII digits, the first in the lowest byte: pairs, then quads, then the eight.
constexpr std::uint32_t value_of_eight_digits(std::uint64_t chunk) noexcept {
  chunk -= 0x3030303030303030;
  chunk = chunk * 10 + (chunk >> 8);  // each even byte: a two-digit value
  constexpr std::uint64_t kPairMask = 0x000000FF000000FF;
  constexpr std::uint64_t kPairsHigh = 100 + (std::uint64_t{1000000} << 32);
  constexpr std::uint64_t kPairsLow = 1 + (std::uint64_t{10000} << 32);
  return static_cast<std::uint32_t>(
      ((chunk & kPairMask) * kPairsHigh + ((chunk >> 16) & kPairMask) * kPairsLow) >> 32);
}

// Multiplicative inverses of 5^f modulo 2^64 and the largest quotients: n is a multiple of 5^f
// exactly when n * inverse (mod 2^64) does not exceed (2^64 - 1) / 5^f, and that product is then
// n / 5^f. 5^25 is the largest power below 10^18, the largest M.
constexpr int kLastFivePower = 25;
struct FiveDivisor {
  std::uint64_t inverse = 0;
  std::uint64_t largest_quotient = 0;
};
constexpr std::array<FiveDivisor, kLastFivePower + 1> kFiveDivisors = [] {
  std::array<FiveDivisor, kLastFivePower + 1> table{};
  std::uint64_t power = 1;
  for (auto& entry : table) {
    std::uint64_t inverse = power;  // correct to 3 bits for an odd number; each step doubles them
    for (int step = 0; step < 5; ++step) inverse *= 2 - power * inverse;
    entry = {inverse, ~std::uint64_t{0} / power};
    power *= 5;
  }
  return table;
}();

constexpr std::uint64_t kExactLimit = std::uint64_t{1} << 53;
// 10^e is below 2^53 up to e = 15; m * 10^e stays below 2^53 while m is below this.
constexpr int kLastExactPower = 15;
constexpr std::array<std::uint64_t, kLastExactPower + 1> kExactWholeLimit = [] {
  std::array<std::uint64_t, kLastExactPower + 1> limits{};
  for (std::size_t e = 0; e < limits.size(); ++e) limits[e] = (kExactLimit - 1) / kTenTo[e] + 1;
  return limits;
}();

// The scaled value of `m` * 10^e10 when that product is a double exactly: a whole number below
// 2^53, or q * 2^-f with q below 2^53 for e10 = -f. The scaling makes six roundings of at most
// 2^-64 each (three table entries, three products), so its result lies within 2^-61 of the
// product, relatively; a double's rounding boundaries lie at least 2^-54 away from it, so the final
// rounding lands on the product itself. The shortcut is therefore the same value, not an
// approximation of it.
bool exact_double(std::uint64_t m, int e10, double& out) noexcept {
  if (e10 >= 0) {
    if (e10 > kLastExactPower || m >= kExactWholeLimit[static_cast<std::size_t>(e10)]) {
      return false;
    }
    out = static_cast<double>(static_cast<std::int64_t>(m * kTenTo[static_cast<std::size_t>(e10)]));
    return true;
  }
  if (e10 < -kLastFivePower) return false;
  const FiveDivisor& five = kFiveDivisors[static_cast<std::size_t>(-e10)];
  const std::uint64_t quotient = m * five.inverse;
  if (quotient > five.largest_quotient || quotient >= kExactLimit) return false;
  // 2^e10 as a double: exact, and so is the product with a quotient below 2^53.
  const double two_to = bit_cast<double>(static_cast<std::uint64_t>(1023 + e10) << 52);
  out = static_cast<double>(static_cast<std::int64_t>(quotient)) * two_to;
  return true;
}

// A decimal number's value with its sign, or an overflow (value then 0). Returned in registers.
struct Scaled {
  double value = 0.0;
  bool overflow = false;
};

// M * 10^e rounded to a double with the given sign bit. Out of line: the common short numbers
// take the shortcut for exact values, and the hot path stays small.
[[gnu::noinline]] Scaled scaled_value(std::uint64_t m, int e, std::uint64_t sign) noexcept {
  const Extended v = scale(extended_from_integer(m), e);
  if (!less(v, kLargestDouble)) return {0.0, true};
  return {bit_cast<double>(double_bits_from_extended(v) | sign), false};
}

// The value of a byte as a radix digit, 0..15 for "0".."9", "A".."F" and "a".."f"; every other
// byte is 16, no digit of either base.
constexpr std::array<std::uint8_t, 256> kRadixDigits = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(16);
  for (int d = 0; d < 10; ++d)
    table[static_cast<std::size_t>('0' + d)] = static_cast<std::uint8_t>(d);
  for (int d = 0; d < 6; ++d) {
    table[static_cast<std::size_t>('A' + d)] = static_cast<std::uint8_t>(10 + d);
    table[static_cast<std::size_t>('a' + d)] = static_cast<std::uint8_t>(10 + d);
  }
  return table;
}();

// `start` is the byte after "&".
ReadResult read_radix(std::string_view text, std::size_t start) noexcept {
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t i = start;
  unsigned base = 8;
  if (i < size) {
    // Of all bytes only "H" and "h" become "h" here, and only "O" and "o" become "o".
    const char letter = static_cast<char>(data[i] | 0x20);
    if (letter == 'h') {
      base = 16;
      ++i;
    } else if (letter == 'o') {
      ++i;
    }
  }
  const std::size_t limit = std::min(size, i + kWindow);
  const bool negative = take_sign(data, i, limit);
  const std::size_t first = i;
  std::uint32_t gathered = 0;
  bool too_long = false;
  for (; i < limit; ++i) {
    const unsigned digit = kRadixDigits[static_cast<unsigned char>(data[i])];
    if (digit >= base) break;
    const std::uint64_t next = std::uint64_t{gathered} * base + digit;
    if (next > 0xFFFFFFFF) {
      // The digit that does not fit is taken and ends the number; the value is that of the
      // digits before it.
      too_long = true;
      ++i;
      break;
    }
    gathered = static_cast<std::uint32_t>(next);
  }
  const std::uint32_t wrapped = negative ? 0U - gathered : gathered;
  const char suffix = i < limit ? data[i] : '\0';
  std::int64_t integer = static_cast<std::int32_t>(wrapped);
  if (suffix != '&' && (wrapped >> 16) == 0) integer = static_cast<std::int16_t>(wrapped);
  const auto value = static_cast<double>(integer);
  if (!is_suffix(suffix)) return {value, i, FailureCode::none};
  return {value, i + 1, suffix_failure(suffix, i != first && !too_long, true, value)};
}

// The value of M * 10^e (M the significant digits in `m`, padded to 18) with its sign.
Scaled decimal_value(std::uint64_t m, int significant, int e, bool negative) noexcept {
  const int padding = kDigitsInM - std::min(significant, kDigitsInM);
  double exact;
  if (exact_double(m, e + padding, exact)) return {negative ? -exact : exact, false};
  return scaled_value(m * kTenTo[static_cast<std::size_t>(padding)], e,
                      negative ? std::uint64_t{1} << 63 : 0);
}

template <bool kShortcut>
ReadResult read_general(std::string_view text, std::size_t start) noexcept;

// The significant digits of a decimal number as the scan meets them: the first 18 make M, every
// one of them is counted, and the zeros before the first are counted apart.
struct Digits {
  std::uint64_t m = 0;
  int significant = 0;
  std::size_t leading_zeros = 0;
};

// The scanner of decimal digits that the plain and the general way share: takes the run of
// digits at `i` into `digits` and returns the index behind it. Zeros before the first significant
// digit are passed over; the significant ones are taken eight at a time while M has room for them,
// then one by one, and those beyond the 18th only counted.
inline std::size_t scan_digits(const char* data, std::size_t i, std::size_t limit,
                               Digits& digits) noexcept {
  if (digits.significant == 0) {
    const std::size_t from = i;
    while (i < limit && data[i] == '0') ++i;
    digits.leading_zeros += i - from;
  }
  // A leading zero is no longer possible here.
  if constexpr (std::endian::native == std::endian::little) {
    while (digits.significant <= kDigitsInM - 8 && limit - i >= 8) {
      std::uint64_t chunk;
      std::memcpy(&chunk, data + i, 8);
      if (!eight_digits(chunk)) break;
      digits.m = digits.m * 100'000'000 + value_of_eight_digits(chunk);
      digits.significant += 8;
      i += 8;
    }
  }
  for (; i < limit; ++i) {
    const unsigned digit = static_cast<unsigned char>(data[i]) - unsigned{'0'};
    if (digit >= 10) break;
    if (digits.significant < kDigitsInM) digits.m = digits.m * 10 + digit;
    ++digits.significant;
  }
  return i;
}

// The digits of an exponent at `i` into `exponent`, which stops growing at the cap; the index
// behind them.
inline std::size_t scan_exponent_digits(const char* data, std::size_t i, std::size_t limit,
                                        int& exponent) noexcept {
  for (; i < limit && is_digit(data[i]); ++i) {
    exponent = std::min(kExponentCap, exponent * 10 + (data[i] - '0'));
  }
  return i;
}

// Digits one by one into `m`, leading zeros included, up to `limit`: the scanner of the short
// forms (a whole number, a fraction), whose digits stay below 10^15 and need no count of the
// significant ones. The counting of the scanner above would cost the most frequent numbers a
// quarter more.
inline std::size_t scan_short_digits(const char* data, std::size_t i, std::size_t limit,
                                     std::uint64_t& m) noexcept {
  for (; i < limit; ++i) {
    const unsigned digit = static_cast<unsigned char>(data[i]) - unsigned{'0'};
    if (digit >= 10) break;
    m = m * 10 + digit;
  }
  return i;
}

// Whether the eight bytes at `at` lie in the text and are all digits.
inline bool eight_digits_at(const char* data, std::size_t at, std::size_t size) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    if (at > size || size - at < 8) return false;
    std::uint64_t chunk;
    std::memcpy(&chunk, data + at, 8);
    return eight_digits(chunk);
  } else {
    return false;
  }
}

// The number of decimal digits of a nonzero n below 10^18: its bit length times log10(2) as
// 1233 / 4096 (close enough for these magnitudes) is the number of digits or one less, and one
// comparison tells which.
constexpr int decimal_digits(std::uint64_t n) noexcept {
  const int guess = (64 - std::countl_zero(n)) * 1233 >> 12;
  return guess + (n >= kTenTo[static_cast<std::size_t>(guess)] ? 1 : 0);
}

// What a byte right behind a run of digits, or behind the ignored bytes after it, does to the
// number: nothing (it ends it), or it may continue it (a digit, a point, an exponent letter, a
// suffix), or it is ignored and the byte behind it decides.
enum class Follower : std::uint8_t { ends, continues, ignored };

constexpr std::array<Follower, 256> kFollowers = [] {
  std::array<Follower, 256> table{};
  for (const unsigned char c : std::string_view("0123456789.eEdD%&!#")) {
    table[c] = Follower::continues;
  }
  for (const unsigned char c : std::string_view(" \t\n\r")) table[c] = Follower::ignored;
  return table;
}();

// The digits of a whole number of at most this many digits, leading zeros included, are below
// 10^15 < 2^53: the number is its own double, exactly what the scaling yields for it.
constexpr std::size_t kShortIntegerDigits = 15;
constexpr std::size_t kNoPoint = ~std::size_t{0};

// Whether a number whose last byte is at `i` - 1 ends there: the text ends, or the byte at `i`, or
// the first one behind the ignored bytes there, can neither continue it nor be a suffix. A window
// (ending at `limit`) that ends before the text does is left to the other paths.
inline bool number_ends(const char* data, std::size_t size, std::size_t i,
                        std::size_t limit) noexcept {
  if (i == size) return true;
  Follower follower = kFollowers[static_cast<unsigned char>(data[i])];
  if (follower == Follower::ignored) {
    std::size_t next = i + 1;
    while (next < limit &&
           kFollowers[static_cast<unsigned char>(data[next])] == Follower::ignored) {
      ++next;
    }
    if (next == size) return true;
    follower =
        next < limit ? kFollowers[static_cast<unsigned char>(data[next])] : Follower::continues;
  }
  return follower == Follower::ends;
}

// The shape that configuration files and printed doubles hold: a sign, digits with at most one
// point, an exponent with its letter, sign and digits, none of them with ignored bytes among them,
// at most 18 significant digits, and then, behind any ignored bytes, the end of the text or a byte
// that can neither continue the number nor be a suffix. Any other text it hands to the general
// path, which reads every text (how the ways are checked against each other: read_text).
// The form begins at `start`; its digits before `i` are already taken into `m` (the caller's
// path for whole numbers). Every result is built in one piece where it is returned: filling one
// field by field and copying it stalls on the partly stored fields. Out of line, so that the
// path for whole numbers before it needs few registers.
[[gnu::noinline]] ReadResult read_plain(std::string_view text, std::size_t start, std::size_t i,
                                        std::uint64_t m) noexcept {
  const char* const data = text.data();
  const std::size_t size = text.size();
  const std::size_t limit = std::min(size, start + kWindow);
  std::size_t first = start;
  const bool negative = take_sign(data, first, limit);
  std::size_t point_at = kNoPoint;
  if (i < size && data[i] == '.') {
    // A short decimal fraction: up to 15 digits in all, so that they stay below 10^15 as a whole
    // number's do. Where the bytes from the ninth on are eight digits too, the fraction is longer
    // than that (a printed double's), and the scanner below takes it eight digits at a time.
    point_at = i++;
    if (!eight_digits_at(data, i + 8, size)) {
      i = scan_short_digits(data, i, std::min(size, first + kShortIntegerDigits + 1), m);
      if (i - first > 1 && number_ends(data, size, i, limit)) {
        if (m == 0) return {0.0, i, FailureCode::none};  // positive zero, whatever the sign
        // M is m padded to 18 digits and P = -places - padding, as below; below 10^15 the
        // value cannot overflow.
        const int significant = decimal_digits(m);
        const int places = static_cast<int>(i - point_at - 1);
        const Scaled v =
            decimal_value(m, significant, -places - (kDigitsInM - significant), negative);
        return {v.value, i, FailureCode::none};
      }
    }
  }
  Digits digits{m, m == 0 ? 0 : decimal_digits(m), 0};
  i = scan_digits(data, i, limit, digits);
  if (point_at == kNoPoint && i < limit && data[i] == '.') {
    point_at = i++;
    i = scan_digits(data, i, limit, digits);
  }
  if (digits.significant > kDigitsInM) return read_general<true>(text, start);
  const bool point = point_at != kNoPoint;
  const int places = point ? static_cast<int>(i - point_at - 1) : 0;  // digits after the point
  const bool any_digit = i - first > (point ? 1U : 0U);
  if (!any_digit) return read_general<true>(text, start);
  int exponent = 0;
  bool exponent_letter = false;
  if (i < limit && is_exponent_letter(data[i])) {
    exponent_letter = true;
    ++i;
    if (i < limit && is_ignored(data[i])) {
      return read_general<true>(text, start);  // a sign may still follow behind the ignored bytes
    }
    const bool exponent_negative = take_sign(data, i, limit);
    i = scan_exponent_digits(data, i, limit, exponent);
    if (exponent_negative) exponent = -exponent;
  }
  if (i >= limit && limit < size) return read_general<true>(text, start);  // the window's end
  std::size_t next = i;
  while (next < limit && is_ignored(data[next])) ++next;
  if (next < limit) {
    const char c = data[next];
    if (is_digit(c) || is_suffix(c)) return read_general<true>(text, start);
    if (!exponent_letter && (c == '.' || is_exponent_letter(c))) {
      return read_general<true>(text, start);
    }
  } else if (limit < size) {
    return read_general<true>(text, start);
  }
  if (digits.significant == 0) return {0.0, i, FailureCode::none};  // positive zero, any sign
  // All significant digits are in m, so the mantissa is m * 10^-places; with M padded to 18
  // digits that is M * 10^P for P = -places - padding, the general path's P.
  const int p = -places - (kDigitsInM - digits.significant);
  const int e = std::clamp(exponent + p, kLowestScale, kHighestScale);
  const Scaled v = decimal_value(digits.m, digits.significant, e, negative);
  return {v.value, i, v.overflow ? FailureCode::overflow : FailureCode::none};
}

template <bool kShortcut>
ReadResult read_general(std::string_view text, std::size_t start) noexcept {
  const char* const data = text.data();
  const std::size_t limit = std::min(text.size(), start + kWindow);
  std::size_t i = start;
  std::size_t end = start;  // just after the last byte taken
  auto pass_ignored = [&] {
    while (i < limit && is_ignored(data[i])) ++i;
  };

  pass_ignored();
  const std::size_t before_sign = i;
  const bool negative = take_sign(data, i, limit);
  if (i != before_sign) end = i;

  Digits digits;
  bool any_digit = false;
  bool point = false;
  bool ended_by_point = false;  // a second point with no digit before it
  int significant_at_point = 0;
  std::size_t zeros_at_point = 0;
  while (i < limit) {
    const char c = data[i];
    if (is_digit(c)) {
      any_digit = true;
      end = i = scan_digits(data, i, limit, digits);
    } else if (is_ignored(c)) {
      ++i;
    } else if (c == '.' && !point) {
      point = true;
      significant_at_point = digits.significant;
      zeros_at_point = digits.leading_zeros;
      end = ++i;
    } else {
      if (c == '.' && !any_digit) {
        ended_by_point = true;
        end = ++i;
      }
      break;
    }
  }
  const int significant_before_point = point ? significant_at_point : digits.significant;
  // Only read where no digit came before the point: the zeros between it and the first one.
  const auto zeros_after_point = static_cast<int>(digits.leading_zeros - zeros_at_point);
  if (!ended_by_point) pass_ignored();

  bool exponent_letter = false;
  int exponent = 0;
  if (!ended_by_point && i < limit && is_exponent_letter(data[i])) {
    exponent_letter = true;
    end = ++i;
    pass_ignored();
    const std::size_t before_exponent_sign = i;
    const bool exponent_negative = take_sign(data, i, limit);
    if (i != before_exponent_sign) end = i;
    for (;;) {
      const std::size_t from = i;
      i = scan_exponent_digits(data, i, limit, exponent);
      if (i != from) end = i;
      if (i == limit || !is_ignored(data[i])) break;
      ++i;
    }
    if (exponent_negative) exponent = -exponent;
  }

  pass_ignored();
  const char suffix = i < limit ? data[i] : '\0';

  ReadResult result;
  bool overflow = false;
  if (digits.significant > 0) {
    const int p = significant_before_point > 0 ? significant_before_point - kDigitsInM
                                               : -kDigitsInM - zeros_after_point;
    const int e = std::clamp(exponent + p, kLowestScale, kHighestScale);
    Scaled v;
    if constexpr (kShortcut) {
      v = decimal_value(digits.m, digits.significant, e, negative);
    } else {
      const int padding = kDigitsInM - std::min(digits.significant, kDigitsInM);
      v = scaled_value(digits.m * kTenTo[static_cast<std::size_t>(padding)], e,
                       negative ? std::uint64_t{1} << 63 : 0);
    }
    result.value = v.value;
    overflow = v.overflow;
  }
  result.end = end;
  if (is_suffix(suffix)) {
    result.end = i + 1;
    result.failure =
        suffix_failure(suffix, any_digit && !point && !exponent_letter, !overflow, result.value);
  }
  if (overflow) {
    result.value = 0.0;
    if (result.failure == FailureCode::none) result.failure = FailureCode::overflow;
  }
  return result;
}

// Leading blanks are 0x20, 0x09 and 0x0A; 0x0D is not among them (it is passed over only inside a
// decimal form, which it then begins).
//
// A decimal text is read one of three ways, the quickest that can: a short whole number as its own
// integer, the plain shape by read_plain, every other text by read_general; the last two skip the
// scaling where the value is a double exactly (decimal_value). Without kShortcut read_general alone
// reads every text and always scales: that is read_number_by_scaling, to which the tests
// (ShortcutForExactValuesAgreesWithTheScaling) and the fuzz target (fuzz_number) hold read_number,
// bit for bit, with the same end and failure, so that each quicker way is checked against the one
// that does the whole work.
template <bool kShortcut>
ReadResult read_text(std::string_view text) noexcept {
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size && (data[i] == ' ' || data[i] == '\t' || data[i] == '\n')) ++i;
  if (i < size && data[i] == '&') return read_radix(text, i + 1);
  if constexpr (kShortcut) {
    // The most frequent number of all first: a whole number of up to 15 digits, perhaps signed,
    // that the text's end or a byte that cannot continue it ends. Its value is the integer itself.
    std::size_t j = i;
    const bool negative = take_sign(data, j, size);
    const std::size_t first = j;
    std::uint64_t m = 0;
    j = scan_short_digits(data, j, std::min(size, j + kShortIntegerDigits), m);
    if (j != first && number_ends(data, size, j, std::min(size, i + kWindow))) {
      // "-0" is positive zero.
      const auto value = static_cast<double>(static_cast<std::int64_t>(negative ? 0 - m : m));
      return {value, j, FailureCode::none};
    }
    return read_plain(text, i, j, m);
  } else {
    return read_general<false>(text, i);
  }
}

}  // namespace

ReadResult read_number(std::string_view text) noexcept {
  return read_text<true>(text);
}

ReadResult read_number_by_scaling(std::string_view text) noexcept {
  return read_text<false>(text);
}

}  // namespace veskar::numtext
