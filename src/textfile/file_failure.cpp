#include "textfile/file_failure.hpp"

#include <algorithm>

#include "textfile/file_record.hpp"

namespace veskar::textfile {

void FileFailure::start(FailureCode failure, FileCause why, int file_number) noexcept {
  code = failure;
  cause = why;
  step = FileStep::read;
  number = file_number;
  device = Device::none;
  host_error = platform::HostError::none;
  host_code = 0;
  breach = {};
  line = 0;
  lines_read = 0;
  lf_alone = false;
  lf_line_ends = false;
  same_as = SameAs::open_file;
  other_number = 0;
  typed.clear();
  path.clear();
  other_path.clear();
}

// The lines are counted as an editor counts them, one more than the LFs before: in the bytes of a
// file read whole, up to where a line that was collected began; otherwise as the lines read
// before, each ended by a CR LF, and the LFs alone inside them.
void FileFailure::describe(const Record& record) noexcept {
  number = record.number;
  device = record.device;
  path.assign(record.host_path);
  lines_read = record.lines_begun;
  lf_alone = record.lfs_alone > 0;
  lf_line_ends = record.line_ends == LineEndRule::lf;
  const bool collected = record.collected == record.lines_begun && record.lines_begun > 0;
  if (collected && record.read_whole) {
    const std::uint8_t* const bytes = record.whole.data();
    const std::size_t start = std::min(record.collected_start, record.count);
    line = 1 + static_cast<std::size_t>(std::count(bytes, bytes + start, '\n'));
    return;
  }
  line = record.lines_begun + (collected ? record.lfs_alone_before : record.lfs_alone);
}

}  // namespace veskar::textfile
