/*
 * Records why a file operation failed and then raises the matching failure code. Each path first
 * starts the shared failure record with a code, a cause and a file number, then adds the details
 * it knows, and raises last, so that the record is complete by then. Failures of an open go
 * through note_open, which takes the number and typed path from the object's own state; those on
 * an existing record take them from that record.
 */
#include "textfile/table_failures.hpp"

#include "textfile/file_record.hpp"
#include "textfile/host_failures.hpp"

namespace veskar::textfile {
namespace {

// The host step of the file layer's failure table for a step of the record.
HostStep host_step(FileStep step) {
  // There is no default, so every step is named; close leaves the switch and shares the return
  // behind it.
  switch (step) {
    case FileStep::open_for_reading:
      return HostStep::open_for_reading;
    case FileStep::open_for_writing:
    case FileStep::create:
      return HostStep::open_for_writing;
    case FileStep::read:
      return HostStep::read;
    case FileStep::write:
    case FileStep::replace:  // the new file's bytes to the disk, then the rename
      return HostStep::write;
    case FileStep::close:
      break;
  }
  return HostStep::close;
}

}  // namespace

void TableFailures::fail_mode(const Record& record, Where where) {
  failure_.start(FailureCode::bad_file_mode, FileCause::mode, record.number);
  failure_.describe(record);
  raise_failure(FailureCode::bad_file_mode, where);
}

// Only the number is known here, so there is no record to describe.
void TableFailures::fail_number(int number, Where where) {
  failure_.start(FailureCode::bad_file_name_or_number, FileCause::number, number);
  raise_failure(FailureCode::bad_file_name_or_number, where);
}

// Hands back the started failure so that callers can add their details before they raise.
FileFailure& TableFailures::note_open(FailureCode code, FileCause cause) {
  failure_.start(code, cause, number_);
  failure_.typed.assign(typed_);
  return failure_;
}

void TableFailures::fail_open(FailureCode code, FileCause cause, Where where) {
  note_open(code, cause);
  raise_failure(code, where);
}

void TableFailures::refuse_open(FileStep step, std::string_view host_path,
                                platform::HostError error, platform::HostCode code, Where where,
                                Device device) {
  // A device open is looked up under its own host step, whatever the file step is; the file step
  // is still recorded below.
  const FailureCode raised =
      host_failure(device == Device::none ? host_step(step) : HostStep::open_device, error);
  FileFailure& noted = note_open(raised, FileCause::host_refused);
  noted.step = step;
  noted.device = device;
  noted.path.assign(host_path);
  noted.host_error = error;
  noted.host_code = code;
  raise_failure(raised, where);
}

// The code is path_file_access_error whatever the host reported; a directory differs from other
// refusals only in its cause.
void TableFailures::refuse_opened(FileStep step, std::string_view host_path,
                                  const platform::HostDeviceInfo& info, Where where) {
  FileFailure& noted = note_open(FailureCode::path_file_access_error,
                                 info.directory ? FileCause::directory : FileCause::host_refused);
  noted.step = step;
  noted.path.assign(host_path);
  noted.host_error = info.error;
  noted.host_code = info.code;
  raise_failure(FailureCode::path_file_access_error, where);
}

// Unlike its neighbours this returns the code instead of raising it, so raising is left to the
// caller. Whether the record is a character device also goes into the choice of code.
FailureCode TableFailures::refuse_on(const Record& record, FileStep step, platform::HostError error,
                                     platform::HostCode code) {
  const FailureCode raised = host_failure(host_step(step), error, record.character_device);
  failure_.start(raised, FileCause::host_refused, record.number);
  failure_.describe(record);
  failure_.step = step;
  failure_.host_error = error;
  failure_.host_code = code;
  return raised;
}

void TableFailures::refuse_name(FailureCode code, const NameBreach& breach,
                                std::string_view directory, Where where) {
  FileFailure& noted = note_open(code, FileCause::name_refused);
  noted.breach = breach;
  // For a refused name, path holds the directory passed in, not the path of a file.
  noted.path.assign(directory);
  raise_failure(code, where);
}

void TableFailures::refuse_options(FailureCode code, Device device, Where where) {
  note_open(code, FileCause::device_options).device = device;
  raise_failure(code, where);
}

// Two files are noted: the one being opened, through note_open, and the one already in use, in
// same_as and the other_ fields.
void TableFailures::refuse_in_use(const InUse& use, Where where) {
  FileFailure& noted = note_open(FailureCode::file_already_open, FileCause::same_file);
  noted.step = FileStep::open_for_writing;
  noted.same_as = use.kind;
  noted.other_number = use.number;
  noted.other_path.assign(use.name);
  raise_failure(FailureCode::file_already_open, where);
}

// The caller picks the code here; no host error is translated or noted.
void TableFailures::fail_device(FailureCode code, FileCause cause, Device device, FileStep step,
                                Where where) {
  FileFailure& noted = note_open(code, cause);
  noted.device = device;
  noted.step = step;
  raise_failure(code, where);
}

}  // namespace veskar::textfile
