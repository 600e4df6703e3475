// A Windows console as the program's screen and keyboard: its size, its modes, saved at start and
// put back on every way out, and the output of a terminal display on it, for a console that takes
// the terminal sequences (Windows 10 on); one that does not is drawn through its own calls
// (api_display.hpp).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/byte_sink.hpp"
#include "platform/terminal_display.hpp"
#include "platform/windows/win32.hpp"

namespace veskar::platform {

// The size of the console's window in cells, as the program takes it (usable_size); the PC's
// screen where the console tells none.
TerminalSize terminal_size(HANDLE output);

// The console's modes for the program: on its input (when the keys come from it) no line
// editing, no echo, no Ctrl+C processing, window size events on; on its output the terminal
// sequences where the console takes them, no wrap at the end of a line. Only one is in the
// program's modes at a time; restore() puts back what was saved, once, and so does every way out
// that skips it (an escaping exception, exit(), a fault, a closed window).
class TerminalModes {
 public:
  // `input` may be null: the keys come from elsewhere and its modes stay.
  TerminalModes(HANDLE input, HANDLE output);
  ~TerminalModes();
  TerminalModes(const TerminalModes&) = delete;
  TerminalModes& operator=(const TerminalModes&) = delete;

  // The output takes the terminal sequences.
  bool sequences() const { return sequences_; }
  // Writes the exit bytes (emergency_restore.hpp) and puts the saved modes back, once.
  void restore() noexcept;

 private:
  bool sequences_ = false;
};

// A terminal display's output on a console that takes the terminal sequences: its UTF-8 written
// as the console's UTF-16, whatever the console's code page. A console whose output is paused
// holds a write no longer than a request to end, and the end sequence's own bytes no longer than
// its short wait (EndWait).
class HandleOutput final : public TerminalOutput {
 public:
  HandleOutput(HANDLE output, TerminalModes& modes) : output_(output), modes_(modes) {}

  std::size_t write(std::string_view bytes) override;
  void restore() override { modes_.restore(); }
  // The console's window, which the user may make smaller or larger while the program runs.
  std::optional<TerminalSize> size() const override { return terminal_size(output_); }

 private:
  HANDLE output_;
  TerminalModes& modes_;
  EndWait end_wait_;
};

}  // namespace veskar::platform
