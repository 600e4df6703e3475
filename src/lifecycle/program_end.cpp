/*
 * Turns the way a run stopped into output, closing steps and an exit status. The entry points set
 * the state that the steps can read through normal() before any step runs. A step that fails is
 * reported and replaces the recorded failure, so the wait and the exit status are decided only
 * after the steps are done.
 */
#include "lifecycle/program_end.hpp"

#include <algorithm>
#include <cstdint>

namespace veskar {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool is_startup_refusal(FailureCode code) {
  return static_cast<std::uint16_t>(code) >= kFirstStartupRefusal;
}

}  // namespace

FailureReport::FailureReport(FailureCode code, FailureLocation where) noexcept {
  append(kLineEnd);
  append(message_text(code));
  if (is_startup_refusal(code)) return;
  append(" in ");
  append("module ");
  append("VESKAR  ");
  append(" at address ");
  append_hex4(where.first);
  append(":");
  append_hex4(where.second);
  append(kLineEnd);
}

// Takes the highest four bits first, so leading zeros stay: 0x01AF gives 0, 1, A, F.
void FailureReport::append_hex4(std::uint16_t value) noexcept {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) {
    append(std::string_view(&kDigits[(value >> shift) & 0xF], 1));
  }
}

void FailureReport::append(std::string_view text) noexcept {
  // Text beyond the room left is cut, so the report can't overrun its array.
  const std::size_t taken = std::min(text.size(), bytes_.size() - size_);
  std::copy_n(text.data(), taken, bytes_.data() + size_);
  size_ += taken;
}

int ProgramEnd::normal_end() {
  current_ = FailureCode::none;
  return end_sequence();
}

int ProgramEnd::failure_end(const Failure& failure) {
  if (failure.code() == FailureCode::break_end) {
    console_.discard_typeahead();
    current_ = FailureCode::break_end;
    console_.write_direct(message_text(FailureCode::break_end));
  } else {
    report(failure);
  }
  return end_sequence();
}

void ProgramEnd::termination_end() {
  // Set before the steps run, so that normal() is already false when they ask.
  terminated_ = true;
  run_steps();
  console_.restore();
}

void ProgramEnd::report(const Failure& failure) {
  current_ = failure.code();
  console_.write_direct(FailureReport(failure.code(), failure.where()).bytes());
}

// A step that fails has already released what it failed on, so starting again from the first
// step closes only what is still open, and the loop ends.
void ProgramEnd::run_steps() {
  for (;;) {
    try {
      // A restart calls finished steps again, so each must bear being run twice.
      for (auto& step : steps_) step();
      return;
    } catch (const Failure& failure) {
      report(failure);
    }
  }
}

int ProgramEnd::end_sequence() {
  run_steps();
  const auto number = static_cast<std::uint16_t>(current_);
  // The break end, 0x800D, lies below 0x9800 and so waits too; 0 and the start-up refusals don't.
  if (number != 0 && number < kFirstStartupRefusal && console_.both_console()) {
    console_.write_direct(kLineEnd);
    console_.write_direct("Hit any key to return to system");
    console_.pause();
    // Keys typed before the prompt must not end the wait.
    console_.discard_typeahead();
    console_.wait_any_key();
    console_.write_direct(kLineEnd);
  }
  console_.restore();
  if (current_ == FailureCode::none) return static_cast<int>(ExitStatus::normal);
  if (current_ == FailureCode::break_end) return static_cast<int>(ExitStatus::break_end);
  return static_cast<int>(ExitStatus::failure);
}

}  // namespace veskar
