// The two steps that every map entry shares: the match test against the start of the source
// line, and the joining of the target keyword with what follows it into one output line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "lifecycle/failure.hpp"
#include "lifecycle/source_location.hpp"
#include "platform/cp437.hpp"
#include "textfile/text_limit.hpp"

namespace veskar::converter {

// The longest output line, the longest text (text_limit.hpp).
using textfile::kMaxTextLength;

namespace match_detail {

inline constexpr std::size_t kBlock = sizeof(std::uint64_t);

// Eight bytes with A to Z lowered and every other byte as it is, as platform::ascii_lower lowers
// one: a byte gains 0x20 when its high bit is clear and its low seven bits lie in 0x41..0x5A.
// Neither sum carries into the next byte, as 0x7F + 0x3F stays below 0x100.
constexpr std::uint64_t lowered_capitals(std::uint64_t block) noexcept {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHigh = kOnes * 0x80;
  const std::uint64_t low = block & (kOnes * 0x7F);
  const std::uint64_t from_a = low + kOnes * (0x80 - 'A');      // high bit: low >= 'A'
  const std::uint64_t past_z = low + kOnes * (0x80 - 'Z' - 1);  // high bit: low > 'Z'
  const std::uint64_t capitals = from_a & ~past_z & ~block & kHigh;
  return block | (capitals >> 2);
}

inline std::uint64_t load_block(const char* bytes) noexcept {
  std::uint64_t block;
  std::memcpy(&block, bytes, kBlock);
  return block;
}

}  // namespace match_detail

// True when the first keyword.size() bytes of the line, with A to Z lowered (no other byte,
// accented letters of code page 437 included), equal the keyword. The keyword is taken as it
// stands, so one with a capital letter never matches; an empty one matches every line.
constexpr bool keyword_matches(std::string_view line, std::string_view keyword) noexcept {
  using match_detail::kBlock;
  if (line.size() < keyword.size()) return false;
  const std::size_t length = keyword.size();
  if (std::is_constant_evaluated() || length < kBlock) {
    for (std::size_t i = 0; i < length; ++i) {
      if (platform::ascii_lower(line[i]) != keyword[i]) return false;
    }
    return true;
  }
  // Every map entry is tried on every source line, and keywords often share their first bytes:
  // eight bytes at a time, the last block overlapping the one before it.
  using match_detail::load_block;
  using match_detail::lowered_capitals;
  for (std::size_t i = 0; i + kBlock <= length; i += kBlock) {
    if (lowered_capitals(load_block(line.data() + i)) != load_block(keyword.data() + i)) {
      return false;
    }
  }
  const std::size_t last = length - kBlock;
  return lowered_capitals(load_block(line.data() + last)) == load_block(keyword.data() + last);
}

// Replaces `output` with the target keyword followed directly by `tail`. Raises an illegal
// function call when the result would pass the text limit; `output` is then left unchanged and
// nothing is written. `output` is the caller's buffer, reused from line to line so that the pass
// does not allocate.
inline void join_output(std::string& output, std::string_view target_keyword, std::string_view tail,
                        SourceLocation where = SourceLocation::current()) {
  if (target_keyword.size() + tail.size() > kMaxTextLength) {
    raise_failure(FailureCode::illegal_function_call, where);
  }
  output.assign(target_keyword);
  output.append(tail);
}

}  // namespace veskar::converter
