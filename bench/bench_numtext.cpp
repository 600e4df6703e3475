// Throughput of the number reader and writer beside the standard library's conversions, all in one
// run so that the ratios compare like with like. The peers do less (no ignored bytes, no suffix,
// no 18-digit truncation, or shortest/precision printing without the "D" layout); they stand as
// the baseline the converter's numbers are measured against.
#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "numtext/number_reader.hpp"
#include "numtext/number_writer.hpp"

namespace {

using veskar::numtext::kLongestNumberText;
using veskar::numtext::read_number;
using veskar::numtext::write_number;

// The list is built on the first call, which happens while run_reader's arguments are evaluated,
// so its cost stays outside the timed loop. The peers stop early on some texts: strtod reads 2
// from "2:332/100" and converts nothing in "&H1F", giving 0.
const std::vector<std::string>& config_texts() {
  static const std::vector<std::string> texts{"19200", "38400 ; fast modem", "2:332/100", "1.5",
                                              "&H1F"};
  return texts;
}

// Seventeen significant digits, as a double printed in full gives them.
const std::vector<std::string>& long_texts() {
  // The fixed seed gives each run with the same library the same texts, so timings stay
  // comparable.
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> t;
    std::mt19937_64 random(17);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-300, 300);
    // The longest text has 23 characters: one digit, the point, sixteen digits and an exponent
    // such as e-300. With the terminator that is 24 bytes.
    char buffer[40];
    for (int i = 0; i < 1024; ++i) {
      std::snprintf(buffer, sizeof buffer, "%.16e",
                    mantissa(random) * std::pow(10.0, exponent(random)));
      t.emplace_back(buffer);
    }
    return t;
  }();
  return texts;
}

const std::vector<double>& random_doubles() {
  static const std::vector<double> values = [] {
    std::vector<double> v;
    std::mt19937_64 random(53);
    while (v.size() < 1024) {
      // Random bits rather than a random range spread the values over the whole exponent range and
      // both signs.
      const double d = std::bit_cast<double>(random());
      // Bit patterns with all exponent bits set are infinities or NaNs and are dropped, so the
      // loop runs until 1024 values are kept instead of counting draws.
      if (std::isfinite(d)) v.push_back(d);
    }
    return v;
  }();
  return values;
}

const std::vector<double>& small_integers() {
  static const std::vector<double> values = [] {
    std::vector<double> v;
    std::mt19937_64 random(16);
    // Whole numbers from 0 to 99999, all exact as doubles, so their texts are at most five digits
    // long.
    for (int i = 0; i < 1024; ++i) v.push_back(static_cast<double>(random() % 100000));
    return v;
  }();
  return values;
}

// Each iteration reads one text, going round the list, so the reported time is a mean over the
// mix. The list must not be empty, since texts[i] is used before the index is checked.
template <typename Read>
void run_reader(benchmark::State& state, const std::vector<std::string>& texts, Read read) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(read(texts[i]));
    // Wrapping by comparison keeps a division out of the timed loop.
    if (++i == texts.size()) i = 0;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

double read_veskar(const std::string& s) {
  return read_number(s).value;
}
double read_strtod(const std::string& s) {
  return std::strtod(s.c_str(), nullptr);
}
double read_from_chars(const std::string& s) {
  // from_chars leaves its target untouched when nothing converts, so "&H1F" returns this 0.
  double d = 0;
  std::from_chars(s.data(), s.data() + s.size(), d);
  return d;
}

void BM_ReadConfig_Veskar(benchmark::State& s) {
  run_reader(s, config_texts(), read_veskar);
}
void BM_ReadConfig_Strtod(benchmark::State& s) {
  run_reader(s, config_texts(), read_strtod);
}
void BM_ReadConfig_FromChars(benchmark::State& s) {
  run_reader(s, config_texts(), read_from_chars);
}
void BM_ReadLong_Veskar(benchmark::State& s) {
  run_reader(s, long_texts(), read_veskar);
}
void BM_ReadLong_Strtod(benchmark::State& s) {
  run_reader(s, long_texts(), read_strtod);
}
void BM_ReadLong_FromChars(benchmark::State& s) {
  run_reader(s, long_texts(), read_from_chars);
}

// The writers' counterpart of run_reader, under the same rule that the list is not empty.
template <typename Write>
void run_writer(benchmark::State& state, const std::vector<double>& values, Write write) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(write(values[i]));
    if (++i == values.size()) i = 0;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

std::size_t write_veskar_buffer(double d) {
  char buffer[kLongestNumberText];
  const std::size_t n = write_number(d, buffer);
  // Only the length is returned, so without this the compiler could drop the stores of the
  // characters themselves.
  benchmark::DoNotOptimize(buffer);
  return n;
}
// Unlike write_veskar_buffer, this includes creating and destroying the returned string in the
// timed call.
std::size_t write_veskar_string(double d) {
  return write_number(d).size();
}
std::size_t write_snprintf(double d) {
  // Sixteen digits, a sign, a point and an exponent such as E-308 make 23 characters, so 32 bytes
  // hold any finite value and the terminator.
  char buffer[32];
  const int n = std::snprintf(buffer, sizeof buffer, "%.16G", d);
  benchmark::DoNotOptimize(buffer);
  return static_cast<std::size_t>(n);
}
std::size_t write_to_chars(double d) {
  char buffer[32];
  // General format with precision 16 asks for the same digits as "%.16G". No terminator is
  // written, so the length comes from the end pointer.
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::general, 16);
  benchmark::DoNotOptimize(buffer);
  return static_cast<std::size_t>(r.ptr - buffer);
}

void BM_WriteRandom_Veskar(benchmark::State& s) {
  run_writer(s, random_doubles(), write_veskar_buffer);
}
void BM_WriteRandom_VeskarString(benchmark::State& s) {
  run_writer(s, random_doubles(), write_veskar_string);
}
void BM_WriteRandom_Snprintf(benchmark::State& s) {
  run_writer(s, random_doubles(), write_snprintf);
}
void BM_WriteRandom_ToChars(benchmark::State& s) {
  run_writer(s, random_doubles(), write_to_chars);
}
void BM_WriteSmall_Veskar(benchmark::State& s) {
  run_writer(s, small_integers(), write_veskar_buffer);
}
void BM_WriteSmall_VeskarString(benchmark::State& s) {
  run_writer(s, small_integers(), write_veskar_string);
}
void BM_WriteSmall_Snprintf(benchmark::State& s) {
  run_writer(s, small_integers(), write_snprintf);
}
void BM_WriteSmall_ToChars(benchmark::State& s) {
  run_writer(s, small_integers(), write_to_chars);
}

}  // namespace

// Benchmarks run in the order registered, so each group prints its Veskar rows directly above the
// peers they are compared with.
BENCHMARK(BM_ReadConfig_Veskar);
BENCHMARK(BM_ReadConfig_Strtod);
BENCHMARK(BM_ReadConfig_FromChars);
BENCHMARK(BM_ReadLong_Veskar);
BENCHMARK(BM_ReadLong_Strtod);
BENCHMARK(BM_ReadLong_FromChars);
BENCHMARK(BM_WriteRandom_Veskar);
BENCHMARK(BM_WriteRandom_VeskarString);
BENCHMARK(BM_WriteRandom_Snprintf);
BENCHMARK(BM_WriteRandom_ToChars);
BENCHMARK(BM_WriteSmall_Veskar);
BENCHMARK(BM_WriteSmall_VeskarString);
BENCHMARK(BM_WriteSmall_Snprintf);
BENCHMARK(BM_WriteSmall_ToChars);

BENCHMARK_MAIN();
