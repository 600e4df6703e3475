// Map entries of kind "0": the rest of the source line behind the keyword is read as a number
// and written back as the number writer's text, so "Baud 38400 ; fast modem" becomes
// "Speed 38400" for the entry baud -> Speed.
#pragma once

#include <string>
#include <string_view>

#include "lifecycle/source_location.hpp"
#include "numtext/number_writer.hpp"
#include "textfile/file_table.hpp"

namespace veskar::converter {

// The number text that stands for `rest`, the line behind its keyword, written into `buffer`.
// Raises the number reader's overflow or type mismatch at `where` when it refuses the rest.
std::string_view number_text(std::string_view rest, char (&buffer)[numtext::kLongestNumberText],
                             SourceLocation where = SourceLocation::current());

// Writes at most one line to the target file: when `keyword` begins `line`, the target keyword
// followed by the number text of the rest; true when it did. A failure (a line past the text
// limit, the reader's overflow or type mismatch) is raised at `where` before any byte of that
// line reaches the file. `output` is the caller's reusable line
// buffer.
bool apply_numeric_entry(textfile::FileTable& files, int target_file, std::string_view line,
                         std::string_view keyword, std::string_view target_keyword,
                         std::string& output, SourceLocation where = SourceLocation::current());

}  // namespace veskar::converter
