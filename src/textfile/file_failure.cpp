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
  same_as = SameAs::open_file;
  other_number = 0;
  typed.clear();
  path.clear();
  other_path.clear();
}

// The lines are counted as an editor counts them, one more than the LFs before, where the bytes
// are at hand; a file read through the buffer counts the lines read instead.
void FileFailure::describe(const Record& record) noexcept {
  number = record.number;
  device = record.device;
  path.assign(record.host_path);
  lines_read = record.lines_begun;
  line = record.lines_begun;
  if (!record.read_whole) return;
  const std::uint8_t* const bytes = record.whole.data();
  const std::size_t start = std::min(record.line_start, record.count);
  line = 1 + static_cast<std::size_t>(std::count(bytes, bytes + start, '\n'));
  for (std::size_t i = 0; i < record.count && !lf_alone; ++i) {
    lf_alone = bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r');
  }
}

}  // namespace veskar::textfile
