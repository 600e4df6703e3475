#include "converter/map_cycle.hpp"

#include "converter/numeric_entry.hpp"
#include "numtext/number_writer.hpp"

namespace veskar::converter {

std::string_view output_line(EntryKind kind, std::string_view line, std::size_t keyword_size,
                             std::string_view target_keyword, std::string& output,
                             SourceLocation where) {
  const std::string_view rest = line.substr(keyword_size);
  if (kind != EntryKind::numeric) {
    join_output(output, target_keyword, rest, where);
    return output;
  }
  // The target keyword may be a view into the file table's line buffer: it is copied into
  // `output` before the table is called again.
  char buffer[numtext::kLongestNumberText];
  join_output(output, target_keyword, number_text(rest, buffer, where), where);
  return output;
}

}  // namespace veskar::converter
