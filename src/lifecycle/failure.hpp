// Failures end the program. An operation that fails calls raise_failure(), which throws a Failure.
// main catches it for the failure report and the end sequence, whose steps catch one of their own
// to report it and close the rest; the conversion pass catches one only to note what failed, and
// throws it on; the check (--check) makes each one a finding. The number question meets none: the
// number reader returns its failure, whose message the question shows before it asks again.
// Beside it the program throws only the requests to end, NormalEndRequest (below) and
// TerminationRequested (platform/signals.hpp); the standard library adds std::bad_alloc.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "lifecycle/source_location.hpp"

namespace veskar {

enum class FailureCode : std::uint16_t {
  none = 0,
  illegal_function_call = 5,
  overflow = 6,
  out_of_memory = 7,
  type_mismatch = 13,
  out_of_string_space = 14,
  device_timeout = 24,
  device_fault = 25,
  out_of_paper = 27,
  bad_file_name_or_number = 52,
  file_not_found = 53,
  bad_file_mode = 54,
  file_already_open = 55,
  device_io_error = 57,
  disk_full = 61,
  input_past_end_of_file = 62,
  bad_file_name = 64,
  too_many_files = 67,
  device_unavailable = 68,
  permission_denied = 70,
  disk_not_ready = 71,
  disk_media_error = 72,
  path_file_access_error = 75,
  path_not_found = 76,
  unprintable_error = 255,
  break_end = 0x800D,
  requires_dos_2_10 = 0x9800,
  startup_out_of_memory = 0x9802,
};

// Numbers from here up are start-up refusals: a two-step report and no closing wait.
inline constexpr std::uint16_t kFirstStartupRefusal = 0x9800;

// The catalogue text of a failure number; "Unprintable error" for a number without an entry.
std::string_view message_text(FailureCode code) noexcept;

// Two 16-bit numbers that tell the failing call site apart: which source file, which line.
// Shown, never interpreted.
struct FailureLocation {
  std::uint16_t first = 0;
  std::uint16_t second = 0;

  static FailureLocation from(const SourceLocation& where) noexcept;
  friend bool operator==(const FailureLocation&, const FailureLocation&) = default;
};

class Failure : public std::exception {
 public:
  Failure(FailureCode code, FailureLocation where) noexcept : code_(code), where_(where) {}

  FailureCode code() const noexcept { return code_; }
  FailureLocation where() const noexcept { return where_; }
  const char* what() const noexcept override;

 private:
  FailureCode code_;
  FailureLocation where_;
};

// The normal end requested from inside an operation (a key poll on redirected standard input
// that has run out); main catches it and ends the program normally.
struct NormalEndRequest {};

// The public operations of the file and number layers take the caller's location as a default
// argument and hand it on here, so the report names the converter's step, not a file routine.
[[noreturn]] void raise_failure(FailureCode code, SourceLocation where = SourceLocation::current());

}  // namespace veskar
