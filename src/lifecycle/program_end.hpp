// Every way the program stops: the normal end, the failure report, the break end and the
// start-up refusals, each through the one end sequence: the end-of-run steps in the order of
// their registration, the closing wait when it applies, the platform restored, the exit status.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lifecycle/failure.hpp"

namespace veskar {

// What the end of the program needs of the console and the platform; main provides it.
class EndConsole {
 public:
  virtual ~EndConsole() = default;
  // The direct console output: standard output, one byte after the other.
  virtual void write_direct(std::string_view bytes) = 0;
  // The console check found both standard input and standard output to be the console.
  virtual bool both_console() const = 0;
  virtual void pause() = 0;
  virtual void discard_typeahead() = 0;
  // Any key ends the wait, Ctrl+C and Ctrl+Break included; nothing is echoed.
  virtual void wait_any_key() = 0;
  // Undoes what the program changed in the platform (screen state, terminal mode).
  virtual void restore() = 0;
};

// The exit status tells a caller how the run ended. (The DOS program always exited 0, which
// reported a failed conversion as a success to any script.)
// input_ended: the keys ran out at the wait for a key, which ends the program normally, though
// nothing was converted.
enum class ExitStatus : int {
  normal = 0,
  failure = 1,
  usage_error = 2,
  input_ended = 3,
  break_end = 130
};

// The bytes of the failure report: a line end, the message, " in module VESKAR   at address ",
// the location as XXXX:XXXX, a line end. For a start-up refusal only the line end and the
// message. Held in place: a report may have to be written when memory has run out.
class FailureReport {
 public:
  FailureReport(FailureCode code, FailureLocation where) noexcept;
  std::string_view bytes() const noexcept { return {bytes_.data(), size_}; }

 private:
  void append(std::string_view text) noexcept;
  void append_hex4(std::uint16_t value) noexcept;

  std::array<char, 80> bytes_{};  // the longest report is 67 bytes
  std::size_t size_ = 0;
};

class ProgramEnd {
 public:
  explicit ProgramEnd(EndConsole& console) : console_(console) {}

  void register_step(std::function<void()> step) { steps_.push_back(std::move(step)); }
  // The failure of the end under way, or of the end that is done: the last whose report was
  // written (a step's own among them), the break end, or none.
  FailureCode current() const { return current_; }
  // Whether the end under way is the normal end: no failure, no break end, no termination.
  bool normal() const { return current_ == FailureCode::none && !terminated_; }

  // The end after the conversion pass: nothing is written, no closing wait.
  int normal_end();
  // The end for a raised failure: the report (or "*Break*" for the break end) and the end
  // sequence. A start-up refusal writes its two-step report.
  int failure_end(const Failure& failure);
  // The end for a termination signal: the end-of-run steps and the restore, nothing written.
  void termination_end();

 private:
  void report(const Failure& failure);
  void run_steps();
  int end_sequence();

  EndConsole& console_;
  std::vector<std::function<void()>> steps_;
  FailureCode current_ = FailureCode::none;
  bool terminated_ = false;
};

}  // namespace veskar
