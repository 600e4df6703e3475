// The number reader: a text to a double, as the DOS program's BASIC runtime read numbers.
// Pure: it keeps no state and raises nothing itself; the caller raises the reported failure.
//
// Every text reads as some number: a text that holds none reads as 0. Decimal numbers are scaled
// in the 64-bit-significand working format (numtext/extended.hpp, numtext/power_table.hpp), so a
// result can differ from the double nearest to the text in its last bit (53640.081682 reads one
// unit above it); a number of at most 18 significant digits whose value is a double exactly, such
// as every integer of up to 15 digits, always comes out as that double.
//
// A radix number whose digits do not fit 32 bits (&H123456789) ends right after the first digit
// that does not fit; its value is that of the digits before that one (with the sign and the
// sixteen-bit fold as usual), and it is not in integer form, so a "%" or "&" suffix behind it is a
// type mismatch.
#pragma once

#include <cstddef>
#include <string_view>

#include "lifecycle/failure.hpp"

namespace veskar::numtext {

struct ReadResult {
  double value = 0.0;
  // Index of the first byte not taken (the suffix byte included when one was taken). Leading
  // blanks count as taken; ignored bytes behind the last byte of the number do not.
  std::size_t end = 0;
  // none, overflow or type_mismatch.
  FailureCode failure = FailureCode::none;
};

ReadResult read_number(std::string_view text) noexcept;

}  // namespace veskar::numtext
