// What the conversion will make of a source configuration with the map: each line walked as the
// pass reads it and given to the pass's own map cycle (converter/map_cycle.hpp), whose output here
// counts what the pass would write and notes where its entries' rules fail, so that the
// forecast cannot drift from what the pass does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "explain/findings.hpp"
#include "explain/printed_path.hpp"
#include "platform/host_files.hpp"
#include "textfile/file_table.hpp"

namespace veskar::explain {

struct SourceForecast {
  std::string file;  // as the findings name it
  Forecast forecast;
  std::vector<Finding> findings;  // in the order of their lines
};

// The source at `typed` (a DOS path, as the dialogue's answers are), opened as the pass opens
// it; `map_file` is the map as its findings name it, printed. Every file it opens is closed again.
SourceForecast forecast_source(textfile::FileTable& files, const platform::HostFiles& host,
                               const PathPrinter& paths, std::string_view typed,
                               std::string_view map_file);

}  // namespace veskar::explain
