// The lines of a file open in the table, read as read a line gives them, each with the editor
// line it begins on; and what the file's line ends make of its lines, as findings.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "explain/findings.hpp"
#include "textfile/file_table.hpp"
#include "textfile/line_ends.hpp"

namespace veskar::explain {

// A file that is not read whole (a device, a pipe, a very large file) counts its lines as the
// pass reads them.
class LineWalk {
 public:
  LineWalk(textfile::FileTable& files, int number);

  // The file's bytes, for a file read whole.
  const std::optional<std::string_view>& whole() const { return whole_; }
  // Its line ends, found in the bytes (none for a file not read whole); the line of the pass
  // that the first LF alone runs on into is watched as the walk reads it.
  const textfile::LineEnds& ends() const { return ends_; }

  // The editor line that the next read begins on.
  std::size_t next_line();
  std::string_view read();
  bool at_end();
  // Whether it holds an LF: in its bytes, for a file read whole; else as far as it was read,
  // where a line read with LF line ends ended at one.
  bool holds_lf() const {
    return whole_ ? whole_->find('\n') != std::string_view::npos : reads_ > 1;
  }

  // The line of the pass that held the first LF alone, once read: where it begins and ends in
  // the editor, how long it is and whether it is a comment.
  struct Span {
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t length = 0;
    bool comment = false;
  };
  const std::optional<Span>& watched_line() const { return span_; }

 private:
  textfile::FileTable& files_;
  int number_;
  std::optional<std::string_view> whole_;
  textfile::LineEnds ends_;
  std::optional<textfile::EditorLines> lines_;
  std::size_t reads_ = 0;
  std::optional<Span> span_;
};

// Whether the walk's file is read with LF line ends and holds one, so that they count; false
// where that cannot be told, as a read failed (a failure said already).
bool reads_lf_line_ends(textfile::FileTable& files, int number, const LineWalk& walk);

// The findings of the walk's line ends (LF alone, CR alone, an end-of-file mark with bytes
// behind it), for the file named `file`, added to `findings`.
void line_end_findings(const LineWalk& walk, const std::string& file,
                       std::vector<Finding>& findings);

}  // namespace veskar::explain
