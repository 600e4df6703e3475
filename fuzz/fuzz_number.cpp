// Arbitrary bytes to the number reader, checked against the reader without its shortcuts, and every
// value it yields to the number writer, whose text must have its shape and read back without a
// type mismatch.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "numtext/number_reader.hpp"
#include "numtext/number_reader_detail.hpp"
#include "numtext/number_writer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veskar;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const numtext::ReadResult read = numtext::read_number(text);
  if (read.end > size || !std::isfinite(read.value)) __builtin_trap();
  if (read.failure != FailureCode::none && read.failure != FailureCode::overflow &&
      read.failure != FailureCode::type_mismatch) {
    __builtin_trap();
  }
  // The shortcuts for plain and exact numbers must give what the scaling gives, bit for bit.
  const numtext::ReadResult scaled = numtext::read_number_by_scaling(text);
  if (std::bit_cast<std::uint64_t>(scaled.value) != std::bit_cast<std::uint64_t>(read.value) ||
      scaled.end != read.end || scaled.failure != read.failure) {
    __builtin_trap();
  }
  if (read.failure != FailureCode::none) return 0;

  char buffer[numtext::kLongestNumberText];
  const std::size_t length = numtext::write_number(read.value, buffer);
  if (length < 2 || length > numtext::kLongestNumberText) __builtin_trap();
  if (buffer[0] != ' ' && buffer[0] != '-') __builtin_trap();
  const numtext::ReadResult back = numtext::read_number(std::string_view(buffer, length));
  if (back.end != length || back.failure == FailureCode::type_mismatch) __builtin_trap();
  return 0;
}
