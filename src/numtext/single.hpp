// Rounding a double to single precision (IEEE 754 binary32) in integers, for the number question:
// the same bits whatever the processor's rounding mode or its float conversion.
#pragma once

namespace veskar::numtext {

struct SingleResult {
  float value;
  // The rounded magnitude exceeds the largest finite float, (2 - 2^-23) * 2^127; value is then an
  // infinity of the input's sign.
  bool overflow;
};

// Nearest, ties to even; subnormal results and the sign of zero are kept. An infinite input
// overflows; a NaN gives a quiet NaN of the same sign and no overflow.
SingleResult round_to_single(double value) noexcept;

}  // namespace veskar::numtext
