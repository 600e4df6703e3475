// The longest text the program holds, in bytes, as the runtime of the DOS program held it. A line
// to write may be this long, and one byte more is an illegal function call; a line read may be one
// byte shorter, as the byte that would make it this long is refused in the same way.
#pragma once

#include <cstddef>

namespace veskar::textfile {

inline constexpr std::size_t kMaxTextLength = 32767;
inline constexpr std::size_t kLongestLineRead = kMaxTextLength - 1;

}  // namespace veskar::textfile
