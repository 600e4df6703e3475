// The pieces every explanation is built of: numbers and counts, texts quoted and escaped so that
// nothing typed or read can drive the terminal they go to, a failure's name, a file name as a
// shell takes it, a range of lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "lifecycle/failure.hpp"

namespace veskar::explain {

std::string number(std::size_t n);
// "1 line", "2 lines".
std::string counted(std::size_t n, std::string_view one, std::string_view many);
// "line 4", "lines 4 to 6".
std::string lines_text(std::size_t first, std::size_t last);
std::string hex_digits(unsigned char byte);
bool printable(unsigned char byte);
// The bytes with each that is not printable ASCII as \xNN.
std::string escaped(std::string_view bytes);
// The bytes with their control bytes as \xNN and the rest as they are: the host's own words,
// which may be in its own language.
std::string controls_escaped(std::string_view bytes);
// A text between double quotes, escaped, cut behind `limit` bytes.
std::string quoted(std::string_view bytes, std::size_t limit = 40);
// A failure's message between double quotes.
std::string failure_name(FailureCode code);
// A file name as a shell command takes it, escaped: a name holding a byte that is not printable
// ASCII is printed as \xNN, which no shell turns back into the byte.
std::string for_shell(std::string_view name);
// A DOS path as the command line takes it, for a user to copy: "/" for "\", which a shell would
// take, and between double quotes where a shell would take another byte; escaped.
std::string for_command_line(std::string_view path);

}  // namespace veskar::explain
