// What the conversion will make of a source configuration with the map: each line walked as the
// pass reads it and given to the pass's own map cycle (converter/map_cycle.hpp), whose output here
// counts what the pass would write and notes where its entries' rules fail, so that the
// forecast cannot drift from what the pass does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "converter/map_cycle.hpp"
#include "explain/check_reads.hpp"
#include "explain/findings.hpp"
#include "explain/map_checks.hpp"
#include "explain/printed_path.hpp"
#include "platform/host_files.hpp"
#include "textfile/file_table.hpp"

namespace veskar::explain {

struct SourceForecast {
  std::string file;  // as the findings name it
  Forecast forecast;
  std::vector<Finding> findings;  // in the order of their lines
};

// Who follows the walk line by line (the explanation) hears of each line as the pass reads it,
// of each entry that takes it, and of where the conversion stops, in the words of the finding
// that says so. `line` is always the editor line the pass's line begins on.
class LineFollower {
 public:
  virtual ~LineFollower() = default;
  // A line read, a comment or not: the pass's line, without its line end.
  virtual void line_read(std::size_t line, std::string_view text) = 0;
  // An entry took the line and wrote `made`.
  virtual void entry_wrote(const converter::AppliedEntry& entry, std::string_view line,
                           std::string_view made) = 0;
  // An entry took the line and its rule (or the write) raised `code`, said in `said`.
  virtual void entry_failed(const converter::AppliedEntry& entry, FailureCode code,
                            std::string_view said) = 0;
  // The map could not be opened or read for the line: the map's own finding says why.
  virtual void map_failed(FailureCode code) = 0;
  // Reading the next line failed, at `line`, which is never shown.
  virtual void read_failed(std::size_t line, FailureCode code, std::string_view said) = 0;
};

// The source at `typed` (a DOS path, as the dialogue's answers are), opened as the pass opens
// it; `map` is what the map's check found of it. Every file it opens is closed again. `reads`,
// when given, is what the table reads through, and says what it left unread; where the map was
// not read to its end, the source is opened but not read. A `follower` hears of the source's
// lines as the forecast walks them.
SourceForecast forecast_source(textfile::FileTable& files, const platform::HostFiles& host,
                               const PathPrinter& paths, std::string_view typed,
                               const MapChecked& map, CheckReads* reads = nullptr,
                               LineFollower* follower = nullptr);

}  // namespace veskar::explain
