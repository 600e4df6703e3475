// veskar --explain: where every line of a source configuration goes with the map, line by line:
// a comment (not shown), taken (by which entries, each with the line it writes), left (what
// --unmatched writes), or the line the conversion stops at and why. It comes from the check's own
// walk of the source through the pass's map cycle, so it says what the pass then does; the
// check's findings about a line stand beside it as notes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "converter/pass_rules.hpp"
#include "explain/findings.hpp"
#include "lifecycle/failure.hpp"
#include "platform/host_files.hpp"
#include "textfile/file_table.hpp"

namespace veskar::explain {

enum class LineFate : std::uint8_t {
  comment,   // begins with ";": not shown, no entry tried
  taken,     // shown, and one entry or more wrote a line for it
  left,      // shown, and no entry took it: --unmatched writes it
  stops,     // the conversion stops here (an entry's rule, the map, or the read of the line)
  not_read,  // behind what the pass reads (an end-of-file mark): only a note stands here
};

// An entry that took the line, and what it wrote.
struct TakingEntry {
  converter::EntryKind kind = converter::EntryKind::text;
  std::string keyword;
  std::size_t place = 0;     // how many entries, of any kind, stand before it in the map
  std::size_t map_line = 0;  // its first line, as the pass counts the map's lines
  std::string written;       // the line it writes to the target
  std::string number_text;   // a numeric entry's: what the number writer made of the rest
};

struct ExplainedLine {
  std::size_t line = 0;  // the editor line the pass's line begins on
  std::string text;      // as the pass reads it, its bytes as they are
  LineFate fate = LineFate::left;
  bool shown = false;  // on the screen: read, and no comment
  // A run stops before it: at a line above (it would go as said if the run went on).
  bool after_stop = false;
  std::vector<TakingEntry> entries;  // in map order; for a line it stops at, those before
  FailureCode failure = FailureCode::none;
  std::string why;  // where it stops: the check's words for the cause
  // The check's findings about this line, by their place in the check's findings.
  std::vector<std::size_t> notes;
};

struct Explanation {
  CheckResult check;  // the check of the map and the source, the forecast with it
  std::vector<ExplainedLine> lines;
};

// The map in the working directory and the source at `typed` (a DOS path, as the dialogue's
// answers are), read as the check reads them. Every file it opens is closed again.
Explanation explain_configuration(textfile::FileTable& files, platform::HostFiles& host,
                                  std::string_view typed);
// The same through the check's own reads of the host's files, with their limits: what the check
// leaves unread (a device, a pipe with no writer, a file past what a run could read) is left
// unread here too, and said as the check says it.
Explanation explain_configuration(platform::HostFiles& host, std::string_view typed);

// One line for each explained line, "FILE:LINE: what became of it", and one "FILE: ..." for a
// finding about the source as a whole (it cannot be opened).
std::string explanation_report(const Explanation& explanation);

}  // namespace veskar::explain
