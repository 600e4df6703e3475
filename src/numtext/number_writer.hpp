// The number writer: a finite double to its number text, a sign byte (" " or "-") and at most
// 16 significant digits in fixed or "D" exponent notation. Pure and never fails. The reader yields
// finite values only; an infinity or NaN gives some text of the same shape, never undefined
// behaviour.
#pragma once

#include <cstddef>
#include <string>

namespace veskar::numtext {

// The longest number text: sign, 16 digits, point, "D", exponent sign and three digits.
inline constexpr std::size_t kLongestNumberText = 23;

// At most 23 bytes.
std::string write_number(double value);

// The same text into a caller's buffer, without allocating; returns its length (2 to 23).
std::size_t write_number(double value, char (&out)[kLongestNumberText]) noexcept;

}  // namespace veskar::numtext
