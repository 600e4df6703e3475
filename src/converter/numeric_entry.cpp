/*
 * Normalises a number by reading it to a value and writing that value back.
 */
#include "converter/numeric_entry.hpp"

#include "lifecycle/failure.hpp"
#include "numtext/number_reader.hpp"

namespace veskar::converter {

std::string_view number_text(std::string_view rest, char (&buffer)[numtext::kLongestNumberText],
                             SourceLocation where) {
  const numtext::ReadResult read = numtext::read_number(rest);
  if (read.failure != FailureCode::none) raise_failure(read.failure, where);
  // The view points into the caller's buffer and holds only while that does.
  return {buffer, numtext::write_number(read.value, buffer)};
}

}  // namespace veskar::converter
