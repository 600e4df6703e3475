// The two steps that every map entry shares: the match test against the start of the source
// line, and the joining of the target keyword with what follows it into one output line.
#pragma once

#include <cstddef>
#include <source_location>
#include <string>
#include <string_view>

#include "lifecycle/failure.hpp"

namespace veskar::converter {

// The longest text the program holds; one byte more is a failure 5.
inline constexpr std::size_t kMaxTextLength = 32767;

// True when the first keyword.size() bytes of the line, with A to Z lowered (no other byte,
// accented letters of code page 437 included), equal the keyword. The keyword is taken as it
// stands, so one with a capital letter never matches; an empty one matches every line.
constexpr bool keyword_matches(std::string_view line, std::string_view keyword) noexcept {
  if (line.size() < keyword.size()) return false;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    char c = line[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    if (c != keyword[i]) return false;
  }
  return true;
}

// Replaces `output` with the target keyword followed directly by `tail`. Raises 5 when the
// result would pass the text limit; `output` is then left unchanged and nothing is written.
// `output` is the caller's buffer, reused from line to line so that the pass does not allocate.
inline void join_output(std::string& output, std::string_view target_keyword, std::string_view tail,
                        std::source_location where = std::source_location::current()) {
  if (target_keyword.size() + tail.size() > kMaxTextLength) {
    raise_failure(FailureCode::illegal_function_call, where);
  }
  output.assign(target_keyword);
  output.append(tail);
}

}  // namespace veskar::converter
