// The number writer: a finite double to its number text, a sign byte (" " or "-") and at most
// 16 significant digits in fixed or "D" exponent notation. Pure and never fails.
#pragma once

#include <string>

namespace veskar::numtext {

// At most 23 bytes.
std::string write_number(double value);

}  // namespace veskar::numtext
