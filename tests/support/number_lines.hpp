// The rests of source lines behind a numeric entry's keyword, and the number text written for
// each: read by the number reader, written by the number writer. The numeric entry's tests and the
// number text's own both go through this table.
#pragma once

#include <array>
#include <string_view>

namespace veskar::testing {

struct NumberLine {
  std::string_view rest;
  std::string_view text;
};

inline constexpr std::array<NumberLine, 21> kNumberLines = {{
    {" 19200", " 19200"},
    {"38400 ; fast modem", " 38400"},
    {"2:332/100", " 2"},
    {"1.50", " 1.5"},
    {"0.5", " .5"},
    {"-3", "-3"},
    {"- 3", "-3"},
    {"1 2 3", " 123"},
    {"abc", " 0"},
    {"", " 0"},
    {"-0", " 0"},
    {"1,000", " 1"},
    {"1.2.3", " 1.2"},
    {"0x10", " 0"},
    {"1E3", " 1000"},
    {"&H10", " 16"},
    {"&HFFFF", "-1"},
    {"5%", " 5"},
    {"0.1", " .1"},
    {"1E16", " 1D+16"},
    {"1234567890123456789", " 1.234567890123457D+18"},
}};

}  // namespace veskar::testing
