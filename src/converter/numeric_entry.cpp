#include "converter/numeric_entry.hpp"

#include "converter/match.hpp"
#include "lifecycle/failure.hpp"
#include "numtext/number_reader.hpp"
#include "numtext/number_writer.hpp"

namespace veskar::converter {

std::string_view number_text(std::string_view rest, char (&buffer)[numtext::kLongestNumberText],
                             SourceLocation where) {
  const numtext::ReadResult read = numtext::read_number(rest);
  if (read.failure != FailureCode::none) raise_failure(read.failure, where);
  return {buffer, numtext::write_number(read.value, buffer)};
}

bool apply_numeric_entry(textfile::FileTable& files, int target_file, std::string_view line,
                         std::string_view keyword, std::string_view target_keyword,
                         std::string& output, SourceLocation where) {
  if (!keyword_matches(line, keyword)) return false;
  // The target keyword may be a view into the file table's line buffer: it is copied into
  // `output` before the table is called again.
  char buffer[numtext::kLongestNumberText];
  const std::string_view text = number_text(line.substr(keyword.size()), buffer, where);
  join_output(output, target_keyword, text, where);
  files.write_line(target_file, output, where);
  return true;
}

}  // namespace veskar::converter
