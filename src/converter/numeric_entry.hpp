// Map entries of kind "0": the rest of the source line behind the keyword is read as a number
// and written back as the number writer's text, so "Baud 38400 ; fast modem" becomes
// "Speed 38400" for the entry baud -> Speed.
#pragma once

#include <string_view>

#include "lifecycle/source_location.hpp"
#include "numtext/number_writer.hpp"

namespace veskar::converter {

// The number text that stands for `rest`, the line behind its keyword, written into `buffer`.
// Raises the number reader's overflow or type mismatch at `where` when it refuses the rest.
std::string_view number_text(std::string_view rest, char (&buffer)[numtext::kLongestNumberText],
                             SourceLocation where = SourceLocation::current());

}  // namespace veskar::converter
