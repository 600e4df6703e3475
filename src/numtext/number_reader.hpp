// The number reader: a text to a double, as the DOS program's BASIC runtime read numbers.
// Pure: it keeps no state and raises nothing itself; the caller raises the reported failure.
#pragma once

#include <cstddef>
#include <string_view>

#include "lifecycle/failure.hpp"

namespace veskar::numtext {

struct ReadResult {
  double value = 0.0;
  // Index of the first byte not taken (the suffix byte included when one was taken).
  std::size_t end = 0;
  // none, overflow (6) or type_mismatch (13).
  FailureCode failure = FailureCode::none;
};

ReadResult read_number(std::string_view text) noexcept;

}  // namespace veskar::numtext
