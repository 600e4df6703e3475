// The keyword map's checks: that it opens and reads to its end as the pass reads it, that its
// line ends are CR LF, and what its entries will do: an entry of no kind, a keyword that can
// never match or matches every line, an entry that stands twice, a keyword that begins another.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "explain/findings.hpp"
#include "explain/printed_path.hpp"
#include "platform/host_files.hpp"
#include "textfile/file_table.hpp"

namespace veskar::explain {

struct MapChecked {
  std::string file;               // as the findings name it
  std::size_t entries = 0;        // read whole, of any kind
  std::vector<Finding> findings;  // in the order of their lines
};

// veskar.dat in the working directory, opened as the pass opens it; closed again.
MapChecked check_map(textfile::FileTable& files, const platform::HostFiles& host,
                     const PathPrinter& paths);

}  // namespace veskar::explain
