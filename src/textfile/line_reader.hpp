// Reading the numbered files: read a line, at end, and a disk file read whole. A line ends at a
// CR, and an LF straight behind it is taken with it; an LF elsewhere, with the LFs and the one CR
// right behind it, belongs to the line; NUL bytes are dropped; a disk file ends at its
// end-of-file mark. A disk file with no CR at all before that mark is read with LF line ends:
// there each LF ends a line. Collected lines are charged to the text space in pieces of 255
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lifecycle/source_location.hpp"
#include "platform/host_files.hpp"
#include "textfile/file_failure.hpp"
#include "textfile/file_record.hpp"
#include "textfile/file_table.hpp"

namespace veskar::textfile {

class LineReader {
 public:
  // Each failure is recorded in `failure` as it is raised.
  LineReader(platform::HostFiles& host, const ProgramDevices& devices, TextSpace& space,
             FileFailure& failure);

  // The line read last is no longer needed: its charge goes back to the text space. Called
  // before every read of a line, whatever file it reads and whether it then fails or not.
  void forget_line() {
    space_.give_back(line_charge_);
    line_charge_ = 0;
  }
  // The record is one open for reading. The line stays valid until the next read of a line.
  std::string_view read_line(Record& record, SourceLocation where);
  bool at_end(Record& record, SourceLocation where);
  // See FileTable::read_whole and FileTable::exchange_whole.
  std::optional<std::string_view> read_whole(Record& record, SourceLocation where);
  void exchange_whole(Record& record, std::vector<std::uint8_t>& bytes);
  // See FileTable::reads_lf_line_ends.
  bool reads_lf_line_ends(Record& record, SourceLocation where);

 private:
  [[noreturn, gnu::cold, gnu::noinline]] void fail(
      Record& record, FailureCode code, FileCause cause, SourceLocation where,
      platform::HostError error = platform::HostError::none, platform::HostCode host_code = 0);
  [[noreturn, gnu::cold, gnu::noinline]] void fail_read(Record& record,
                                                        const platform::HostTransfer& got,
                                                        SourceLocation where);
  void grow(Record& record, std::size_t size, SourceLocation where);
  bool fill(Record& record, SourceLocation where);
  [[gnu::cold, gnu::noinline]] void decide_line_ends(Record& record, SourceLocation where);
  bool cr_in_rest(Record& record, std::uint64_t from, SourceLocation where);
  std::optional<std::uint8_t> take_byte(Record& record, SourceLocation where);
  void append(Record& record, std::uint8_t byte, SourceLocation where);
  std::string_view collect_line(Record& record, SourceLocation where);
  std::optional<std::string_view> line_in_buffer(Record& record);
  void append_run(Record& record);
  bool at_end_by_taking(Record& record, SourceLocation where);

  platform::HostFiles& host_;
  const ProgramDevices& devices_;
  TextSpace& space_;
  FileFailure& failure_;
  std::string line_;
  std::size_t line_charge_ = 0;
};

}  // namespace veskar::textfile
