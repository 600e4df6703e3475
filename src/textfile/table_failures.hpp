// The file table's failures, each recorded in the table's failure record as it is raised: what
// failed, on which file, at which step, with the host's reason. Out of the way of the hot paths,
// as the map is opened and read for every source line.
#pragma once

#include <string_view>

#include "lifecycle/failure.hpp"
#include "lifecycle/source_location.hpp"
#include "platform/host_files.hpp"
#include "textfile/device_table.hpp"
#include "textfile/file_failure.hpp"
#include "textfile/name_rules.hpp"
#include "textfile/write_guard.hpp"

namespace veskar::textfile {

struct Record;

class TableFailures {
 public:
  using Where = SourceLocation;

  // The failures are recorded in `record`, which outlives the table.
  explicit TableFailures(FileFailure& record) noexcept : failure_(record) {}

  FileFailure& record() noexcept { return failure_; }
  const FileFailure& record() const noexcept { return failure_; }

  // The open under way, as its caller named it, which its failures are about: a view of the
  // caller's path, valid for the call.
  void begin_open(std::string_view typed, int number) noexcept {
    typed_ = typed;
    number_ = number;
  }

  // A write to a file open for reading.
  [[noreturn, gnu::cold, gnu::noinline]] void fail_mode(const Record& record, Where where);
  // A file number out of range or not open.
  [[noreturn, gnu::cold, gnu::noinline]] void fail_number(int number, Where where);
  // Starts the record of a failure of the open under way; the caller adds what it knows.
  [[gnu::cold, gnu::noinline]] FileFailure& note_open(FailureCode code, FileCause cause);
  [[noreturn, gnu::cold, gnu::noinline]] void fail_open(FailureCode code, FileCause cause,
                                                        Where where);
  // A host refusal of the open under way, of the host path it tried: a file's, or the host's own
  // device behind a device of the table.
  [[noreturn, gnu::cold, gnu::noinline]] void refuse_open(FileStep step, std::string_view host_path,
                                                          platform::HostError error,
                                                          platform::HostCode code, Where where,
                                                          Device device = Device::none);
  // What an open found it opened is no file it can use: a directory, or one the host cannot
  // tell about.
  [[noreturn, gnu::cold, gnu::noinline]] void refuse_opened(FileStep step,
                                                            std::string_view host_path,
                                                            const platform::HostDeviceInfo& info,
                                                            Where where);
  // A host refusal on an open file, recorded; the caller releases the record and raises.
  [[gnu::cold, gnu::noinline]] FailureCode refuse_on(const Record& record, FileStep step,
                                                     platform::HostError error,
                                                     platform::HostCode code);
  // A name the rules refuse, judged under `directory`.
  [[noreturn, gnu::cold, gnu::noinline]] void refuse_name(FailureCode code,
                                                          const NameBreach& breach,
                                                          std::string_view directory, Where where);
  [[noreturn, gnu::cold, gnu::noinline]] void refuse_options(FailureCode code, Device device,
                                                             Where where);
  [[noreturn, gnu::cold, gnu::noinline]] void refuse_in_use(const InUse& use, Where where);
  // A device of the table that is not there, or named for a direction it does not serve.
  [[noreturn, gnu::cold, gnu::noinline]] void fail_device(FailureCode code, FileCause cause,
                                                          Device device, FileStep step,
                                                          Where where);

 private:
  FileFailure& failure_;
  std::string_view typed_;
  int number_ = 0;
};

}  // namespace veskar::textfile
