// The keyword map's checks: that it opens and reads to its end as the pass reads it, that its
// line ends are CR LF, and what its entries will do: an entry of no kind, a keyword that can
// never match or matches every line, an entry that stands twice, a keyword that begins another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "explain/check_reads.hpp"
#include "explain/findings.hpp"
#include "explain/printed_path.hpp"
#include "platform/host_files.hpp"
#include "textfile/file_table.hpp"

namespace veskar::explain {

struct MapChecked {
  std::string file;               // as the findings name it
  std::size_t entries = 0;        // read whole, of any kind
  std::vector<Finding> findings;  // in the order of their lines
  // The check left it unread, or stopped reading it (a finding says why): the conversion would
  // read it without end, or wait, and there is nothing to forecast.
  bool unread = false;
  bool lf_line_ends = false;  // it holds no CR, and is read with LF line ends
  // The failure that ends every reading of it, and, for a map read whole, how many of its bytes
  // come before the entry whose read fails: the entries that each reading applies first.
  FailureCode failure = FailureCode::none;
  std::optional<std::uint64_t> bytes_applied;
  std::string host_path;  // as the table found it
  // The lengths of the source keywords that end in a blank and can match a line: where a line
  // holds a tab at the place of such a blank, the entry may miss a line meant for it.
  std::vector<bool> blank_ended_sizes;

  bool has_blank_ended_size(std::size_t size) const {
    return size < blank_ended_sizes.size() && blank_ended_sizes[size];
  }
};

// veskar.dat in the working directory, opened as the pass opens it; closed again. `reads`, when
// given, is what the table reads through, and says what it left unread.
MapChecked check_map(textfile::FileTable& files, const platform::HostFiles& host,
                     const PathPrinter& paths, CheckReads* reads = nullptr);

}  // namespace veskar::explain
