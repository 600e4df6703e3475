/*
 * Counts unpaired LFs and CRs up to the end-of-file mark, and separately turns byte offsets into
 * editor lines through a cursor kept between calls.
 */
#include "textfile/line_ends.hpp"

#include "textfile/file_record.hpp"

namespace veskar::textfile {

LineEnds scan_line_ends(std::string_view bytes) noexcept {
  LineEnds ends;
  const std::size_t mark = bytes.find(static_cast<char>(kEndOfFileMark));
  if (mark != std::string_view::npos && mark + 1 < bytes.size()) ends.mark = mark;
  // With no mark, npos keeps every byte; a mark as the last byte is cut off too, though not
  // reported.
  bytes = bytes.substr(0, mark);
  if (!bytes.empty() && bytes.find('\r') == std::string_view::npos) {
    ends.lf_line_ends = bytes.find('\n') != std::string_view::npos;
    return ends;
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) {
      if (!ends.first_lf_alone) ends.first_lf_alone = i;
      ++ends.lf_alone;
    }
    // A CR straight behind an LF is part of the line, and the LF has been counted.
    if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n') &&
        (i == 0 || bytes[i - 1] != '\n')) {
      if (!ends.first_cr_alone) ends.first_cr_alone = i;
      ++ends.cr_alone;
    }
  }
  return ends;
}

std::size_t EditorLines::at(std::size_t offset) noexcept {
  // The count only runs forward, so an earlier offset starts again from the first byte.
  if (offset < offset_) {
    offset_ = 0;
    line_ = 1;
  }
  for (; offset_ < offset && offset_ < bytes_.size(); ++offset_) line_ += bytes_[offset_] == '\n';
  return line_;
}

}  // namespace veskar::textfile
