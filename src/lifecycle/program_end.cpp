#include "lifecycle/program_end.hpp"

#include <cstdint>

namespace veskar {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool is_startup_refusal(FailureCode code) {
  return static_cast<std::uint16_t>(code) >= kFirstStartupRefusal;
}

void append_hex4(std::string& out, std::uint16_t value) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

}  // namespace

std::string failure_report(FailureCode code, FailureLocation where) {
  std::string out(kLineEnd);
  out += message_text(code);
  if (is_startup_refusal(code)) return out;
  out += " in ";
  out += "module ";
  out += "VESKAR  ";
  out += " at address ";
  append_hex4(out, where.first);
  out += ':';
  append_hex4(out, where.second);
  out += kLineEnd;
  return out;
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
  run_steps();
  console_.restore();
}

void ProgramEnd::report(const Failure& failure) {
  current_ = failure.code();
  console_.write_direct(failure_report(failure.code(), failure.where()));
}

// A step that fails has already released what it failed on, so starting again from the first
// step closes only what is still open, and the loop ends.
void ProgramEnd::run_steps() {
  for (;;) {
    try {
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
  if (number != 0 && number < kFirstStartupRefusal && console_.both_console()) {
    console_.write_direct(kLineEnd);
    console_.write_direct("Hit any key to return to system");
    console_.pause();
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
