#include "numtext/number_reader.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "numtext/bit_cast.hpp"
#include "numtext/number_reader_detail.hpp"
#include "numtext/number_writer.hpp"
#include "support/number_lines.hpp"

namespace veskar::numtext {
namespace {

std::uint64_t bits_of(double d) {
  return bit_cast<std::uint64_t>(d);
}

struct ValueCase {
  std::string_view text;
  double value;
};

// Every value compared bit for bit, so that a zero of the wrong sign fails. The literals for "the
// double nearest ..." rows are the compiler's correctly rounded conversions.
constexpr ValueCase kValueCases[] = {
    {" 19200", 19200},
    {"38400 ; fast modem", 38400},
    {"2:332/100", 2},
    {"1.50", 1.5},
    {"0.5", 0.5},
    {"-3", -3},
    {"- 3", -3},
    {"1 2 3", 123},
    {"abc", 0},
    {"", 0},
    {"-0", 0},
    {"1,000", 1},
    {"1.2.3", 1.2},
    {"0x10", 0},
    {"1E3", 1000},
    {"1e 3", 1000},
    {"1D3", 1000},
    {"2.5E-3", 0.0025},
    {"10E", 10},
    {"&H10", 16},
    {"&h1f", 31},
    {"&O17", 15},
    {"&17", 15},
    {"&H-10", -16},
    {"&HFFFF", -1},
    {"&HFFFF&", 65535},
    {"&H10000", 65536},
    {"&H 10", 0},
    {"&B101", 0},
    {"5%", 5},
    {"70000&", 70000},
    {"2.5!", 2.5},
    {"0.1", 0.1},
    {"1E15", 1e15},
    {"1E16", 1e16},
    {"123456789012345678", 123456789012345680.0},
    {"1234567890123456789", 1234567890123456768.0},
    {"1E-16", 1e-16},
    {"1E-17", 1e-17},
    {"1.5E-16", 1.5e-16},
    {"0.01234567890123456", 0.01234567890123456},
    {"1.5E-10", 1.5e-10},
    {"1.2345678E-10", 1.2345678e-10},
    {"3.14159265358979323846", 3.141592653589793},
    {"1E23", 99999999999999991611392.0},
    {"959.57", 959.57},
    {"2428955662083236.5", 2428955662083236.5},
    {"1E308", 1e308},
    {"4.9E-324", 0x1p-1074},
    {"1E-400", 0},
    {"-1E-400", -0.0},
    {"1E-40000", 0},
    // Shape rules of the decimal form.
    {"\t\n 7", 7},
    {"\r7", 7},  // 0x0D is not a leading blank, but is passed over inside the form
    {"1 E 3", 1000},
    {"+-5", 0},
    {"--5", 0},
    {"+5", 5},
    {"1E+", 1},
    {"1E-", 1},
    {"3-2", 3},
    {"1d-2", 0.01},
    {".5", 0.5},
    {"5.", 5},
    {"..5", 0},
    {"1.2E3.4", 1200},
    {"1E3E4", 1000},
    {"2400 9600", 24009600},
    {"1E3 4", 1e34},
    {"1E +5", 1e5},
    {"1E- 5", 1e-5},
    {"5 .5", 5.5},
    {"000000000000000000000012", 12},
    {"0.000000000000000000000012", 1.2e-23},
    // Only 18 digits are kept: this is the double nearest 1.23456789012345678E28.
    {"12345678901234567890123456789", 12345678901234567800000000000.0},
    // Two rounded products and the final rounding can land one unit above the nearest double.
    {"53640.081682", 0x1.a31029d2391d6p+15},
    {"-0.0E5", 0.0},
    {"-E5", 0.0},
    // Radix form.
    {"&", 0},
    {"&H", 0},
    {"&HG", 0},
    {"&9", 0},
    {"&O19", 1},
    {"&o-7", -7},
    {"&H+1F", 31},
    {"&HFFFFFFFF", -1},
    {"&H80000000", -2147483648.0},
    {"&H8000", -32768},
    {"&H7FFF", 32767},
    {"&H-FFFF", -65535},
    {"&H-8000", -32768},
    {"&H-1", -1},
    {"&H8000&", 32768},
    {"&HFFFF%", -1},
    {"&H7FFF%", 32767},
    {"  &H10", 16},
    {"&37777777777", -1},
    {"&O37777777777&", -1},
};

TEST(NumberReader, ReadsEveryValueRowBitForBit) {
  for (const auto& c : kValueCases) {
    SCOPED_TRACE(std::string(c.text));
    const ReadResult r = read_number(c.text);
    EXPECT_EQ(r.failure, FailureCode::none);
    EXPECT_EQ(bits_of(r.value), bits_of(c.value)) << r.value << " vs " << c.value;
  }
}

struct FailureCase {
  std::string_view text;
  FailureCode failure;
};

constexpr FailureCase kFailureCases[] = {
    {"5.5%", FailureCode::type_mismatch},
    {"40000%", FailureCode::type_mismatch},
    {"1.5&", FailureCode::type_mismatch},
    {"%", FailureCode::type_mismatch},
    {"1E400%", FailureCode::type_mismatch},  // the suffix check comes first
    {"1D400", FailureCode::overflow},
    {"1.797693134862316E308", FailureCode::overflow},
    {"1E40000", FailureCode::overflow},
    {"12.5%", FailureCode::type_mismatch},
    // Edges of the suffix ranges and of integer form.
    {"32768%", FailureCode::type_mismatch},
    {"-32769%", FailureCode::type_mismatch},
    {"2147483648&", FailureCode::type_mismatch},
    {"-2147483649&", FailureCode::type_mismatch},
    {"1E2%", FailureCode::type_mismatch},
    {"1.%", FailureCode::type_mismatch},
    {"-%", FailureCode::type_mismatch},
    {"&", FailureCode::none},
    {"&%", FailureCode::type_mismatch},
    {"&H%", FailureCode::type_mismatch},
    {"&H8000&%", FailureCode::none},  // only the byte right after the digits is the suffix
    {"&H10000%", FailureCode::type_mismatch},
    {"&HFFFFFFFF%", FailureCode::none},  // -1: the upper half is not zero, so no fold is needed
    {"&H-10000%", FailureCode::type_mismatch},
    {"&H123456789%", FailureCode::type_mismatch},  // digits beyond 32 bits: not integer form
    {"&H123456789&", FailureCode::type_mismatch},
    {"99999999999999999999999999999999999999999999999999%", FailureCode::type_mismatch},
    {"1.79769313486231571E308", FailureCode::overflow},
    {"-1E400", FailureCode::overflow},
    {"1E400!", FailureCode::overflow},
    {"1E400 #", FailureCode::overflow},
    {"99999%", FailureCode::type_mismatch},
};

TEST(NumberReader, ReportsFailuresWithTheSuffixCheckFirst) {
  for (const auto& c : kFailureCases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(read_number(c.text).failure, c.failure);
  }
}

TEST(NumberReader, AcceptsSuffixesWithinTheirRanges) {
  constexpr ValueCase kCases[] = {
      {"32767%", 32767},
      {"-32768%", -32768},
      {"2147483647&", 2147483647},
      {"-2147483648&", -2147483648.0},
      {"5 %", 5},
      {"0%", 0},
      {"-0&", 0},
      {"2.5#", 2.5},
      {"1.7976931348623157E308", 1.7976931348623157e308},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.text));
    const ReadResult r = read_number(c.text);
    EXPECT_EQ(r.failure, FailureCode::none);
    EXPECT_EQ(bits_of(r.value), bits_of(c.value));
  }
}

struct EndCase {
  std::string_view text;
  std::size_t end;
};

TEST(NumberReader, TellsWhereTheNumberEnded) {
  constexpr EndCase kCases[] = {
      {"", 0},
      {"   ", 3},
      {" 1 ", 2},
      {"12abc", 2},
      {"1,2", 1},
      {"2:332", 1},
      {"english", 1},
      {"e", 1},
      {"D", 1},
      {"-", 1},
      {"+", 1},
      {".", 1},
      {"1!", 2},
      {"1%", 2},
      {"5 %", 3},
      {"5 x", 1},
      {"1.2.3", 3},
      {"..5", 2},
      {"1 2", 3},
      {"1E39x", 4},
      {"&H1", 3},
      {"&H 1", 2},
      {"&", 1},
      {"&B101", 1},
      {"&HFFFF&", 7},
      {"&H-", 3},
      {"&O19", 3},
      {"&H123456789", 11},
      {"&H1234567890", 11},
      {"1e 3 ", 4},
      {"&H10!", 5},
      {"abc", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(read_number(c.text).end, c.end);
  }
}

TEST(NumberReader, LooksAtMostTwoHundredFiftyFiveBytesOfTheForm) {
  // A digit at window offset 254 is taken, one at 255 is not; leading blanks do not count.
  const std::string zeros(254, '0');
  EXPECT_EQ(read_number("   " + zeros + "7").value, 7);
  EXPECT_EQ(read_number("   " + zeros + "07").value, 0);
  // A "%" behind a point fails only while it lies inside the window.
  EXPECT_EQ(read_number(std::string(253, '0') + ".%").failure, FailureCode::type_mismatch);
  EXPECT_EQ(read_number(std::string(254, '0') + ".%").failure, FailureCode::none);
  EXPECT_EQ(read_number(zeros + "07").end, 255U);
  // Blanks behind a short number reach the window's end as well: a suffix at offset 254 is
  // checked, one at 255 is not seen.
  struct SuffixCase {
    std::string text;
    FailureCode failure;
    std::size_t end;
  };
  const SuffixCase kSuffixCases[] = {
      {"  40000" + std::string(249, ' ') + "%", FailureCode::type_mismatch, 257},
      {"  40000" + std::string(250, ' ') + "%", FailureCode::none, 7},
      {"4.5" + std::string(251, '\t') + "%", FailureCode::type_mismatch, 255},
      {"4.5" + std::string(252, '\t') + "%", FailureCode::none, 3},
  };
  for (const auto& c : kSuffixCases) {
    SCOPED_TRACE(c.text.size());
    const ReadResult r = read_number(c.text);
    EXPECT_EQ(r.failure, c.failure);
    EXPECT_EQ(r.end, c.end);
  }

  // In radix form the window starts behind the base letter.
  const std::string hex_zeros(254, '0');
  EXPECT_EQ(read_number("&H" + hex_zeros + "F").value, 15);
  EXPECT_EQ(read_number("&H" + hex_zeros + "0F").value, 0);
  EXPECT_EQ(read_number("&" + hex_zeros + "7").value, 7);
}

TEST(NumberReader, DropsDigitsAfterTheEighteenthButKeepsTheirPlace) {
  // Truncated, never rounded: the 19th digit 9 does not carry.
  EXPECT_EQ(read_number("1000000000000000019").value, 1e18);
  EXPECT_EQ(read_number("1234567890123456789E-18").value, read_number("1.23456789012345678").value);
  EXPECT_EQ(read_number("0.0000000000000000000001234567890123456789").value,
            read_number("1.23456789012345678E-22").value);
}

TEST(NumberReader, CapsTheExponentAndClampsTheScale) {
  // 32767 whatever digits follow; after the clamp of E to -346..314 these read like 1E314/1E-346.
  EXPECT_EQ(read_number("1E999999999999999999999").failure, FailureCode::overflow);
  EXPECT_EQ(bits_of(read_number("-1E-999999999999999999999").value), bits_of(-0.0));
  // A long mantissa cannot pull a capped exponent back into range: E = 32767 + P is clamped.
  const std::string tiny = "0." + std::string(200, '0') + "1E32767";
  EXPECT_EQ(read_number(tiny).failure, FailureCode::overflow);
  // E = -32767 + 236 stays far below -346: zero.
  const std::string big = std::string(236, '9') + "E-32767";
  EXPECT_EQ(read_number(big).value, 0.0);
}

TEST(NumberReader, RoundsIntoSubnormalsTiesToEven) {
  EXPECT_EQ(read_number("2.4703282292062328E-324").value, 0x1p-1074);  // just above half
  EXPECT_EQ(read_number("2.4703282292062327E-324").value, 0.0);        // just below half
  EXPECT_EQ(read_number("2.2250738585072014E-308").value, 0x1p-1022);  // smallest normal
  EXPECT_EQ(read_number("2.2250738585072009E-308").value, 0x0.fffffffffffffp-1022);
  EXPECT_EQ(read_number("1.7976931348623157E308").value, DBL_MAX);
}

// Integers of up to 15 digits come out as the nearest double, that is exactly.
TEST(NumberReader, ReadsIntegersOfUpToFifteenDigitsExactly) {
  std::mt19937_64 random(15);
  for (int i = 0; i < 200000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 15);
    std::uint64_t limit = 1;
    for (int d = 0; d < digits; ++d) limit *= 10;
    const std::uint64_t n = random() % limit;
    const std::string text = std::to_string(n);
    ASSERT_EQ(read_number(text).value, static_cast<double>(n)) << text;
    ASSERT_EQ(read_number("-" + text + "%").failure,
              n <= 32768 ? FailureCode::none : FailureCode::type_mismatch)
        << text;
  }
}

// Short decimal fractions, as configuration files hold them (up to four places), come out as the
// nearest double. With six places and more a few in ten thousand land one unit off (see the
// value rows).
TEST(NumberReader, ReadsShortDecimalFractionsAsTheNearestDouble) {
  std::mt19937_64 random(6);
  for (int i = 0; i < 200000; ++i) {
    const auto whole = random() % 100000000000;
    const int places = 1 + static_cast<int>(random() % 4);
    std::uint64_t scale = 1;
    for (int d = 0; d < places; ++d) scale *= 10;
    std::string fraction = std::to_string(random() % scale);
    fraction.insert(0, static_cast<std::size_t>(places) - fraction.size(), '0');
    const std::string text = std::to_string(whole) + "." + fraction;
    ASSERT_EQ(bits_of(read_number(text).value), bits_of(std::strtod(text.c_str(), nullptr)))
        << text;
  }
}

// Values that are doubles exactly (whole numbers, halves, quarters, ...) skip the scaling; the
// result must be the one the scaling gives, bit for bit, as must every other text's.
TEST(NumberReader, ShortcutForExactValuesAgreesWithTheScaling) {
  std::mt19937_64 random(2);
  auto check = [](const std::string& text) {
    const ReadResult fast = read_number(text);
    const ReadResult scaled = read_number_by_scaling(text);
    ASSERT_EQ(bits_of(fast.value), bits_of(scaled.value)) << text;
    ASSERT_EQ(fast.failure, scaled.failure) << text;
    ASSERT_EQ(fast.end, scaled.end) << text;
  };
  char buffer[64];
  for (int i = 0; i < 300000; ++i) {
    // q * 2^-f printed in full: an exact double with up to 25 places.
    const std::uint64_t q = random() >> (11 + random() % 53);
    const int f = static_cast<int>(random() % 26);
    std::snprintf(buffer, sizeof buffer, "%.*f", f, std::ldexp(static_cast<double>(q), -f));
    check(buffer);
    check(std::string("-") + buffer + "E" + std::to_string(static_cast<int>(random() % 40) - 20));
    // Whole numbers around 2^53 and with trailing zeros written as an exponent.
    const std::uint64_t n = (std::uint64_t{1} << 53) - 8 + random() % 16;
    check(std::to_string(n));
    check(std::to_string(random() % 1000000) + "E" + std::to_string(random() % 18));
    check("0." + std::to_string(random()) + "E" + std::to_string(random() % 30));
  }
  // Short plain numbers, exact or not, followed by what may end them or continue them.
  constexpr std::string_view kFollowers[] = {"",   " ",   " ; fast", "\t5", " 5",  ":332", "%",
                                             " &", "!",   "#",       "E2",  "d-1", ".5",   "\r",
                                             ",",  "  x", "\n.",     "-",   "+1",  "e"};
  for (int i = 0; i < 200000; ++i) {
    std::string digits = std::to_string(random() % 1'000'000'000'000'000);
    digits.resize(static_cast<std::size_t>(1 + random() % digits.size()));
    if (random() % 2 != 0)
      digits.insert(static_cast<std::size_t>(random() % (digits.size() + 1)), ".");
    if (random() % 3 == 0) digits.insert(0, "-");
    if (random() % 5 == 0) digits.insert(0, "00");
    check(digits + std::string(kFollowers[random() % std::size(kFollowers)]));
  }
}

TEST(NumberReaderAndWriter, TurnRestsOfLinesIntoNumberTexts) {
  using testing::NumberLine;
  std::vector<NumberLine> cases(testing::kNumberLines.begin(), testing::kNumberLines.end());
  cases.insert(cases.end(), {
                                // The whole-line table, as rests behind the keyword "baud".
                                {" 38400", " 38400"},
                                {"   19200 ; fast modem", " 19200"},
                                {" 9600\t; comment", " 9600"},
                                {"Rate 9600", " 0"},
                                {" -5", "-5"},
                                {" 2400 9600", " 24009600"},
                                {"-1E-400", " 0"},
                                // 11 digits, then 8 behind the point: only 18 of them are kept.
                                {" 12345678901.23456789", " 12345678901.23457"},
                            });
  for (const NumberLine& c : cases) {
    SCOPED_TRACE(std::string(c.rest));
    const ReadResult r = read_number(c.rest);
    ASSERT_EQ(r.failure, FailureCode::none);
    EXPECT_EQ(write_number(r.value), c.text);
  }
}

}  // namespace
}  // namespace veskar::numtext
