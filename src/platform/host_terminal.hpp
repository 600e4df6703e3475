// The terminal as the host gives it to the program: the display to draw on, the keys, standard
// output, and whether standard input and output are the terminal or redirected. Each host has its
// own: a terminal (or files and pipes) on POSIX, a Windows console (or files and pipes) on
// Windows, the terminal widget of a page in a browser.
#pragma once

#include <memory>

#include "platform/byte_sink.hpp"
#include "platform/display.hpp"
#include "platform/keys.hpp"

namespace veskar::platform {

class HostTerminal {
 public:
  virtual ~HostTerminal() = default;

  // Standard input (output) is not the terminal: a file, a pipe, another device.
  virtual bool input_redirected() const = 0;
  virtual bool output_redirected() const = 0;
  virtual Display& display() = 0;
  virtual KeySource& keys() = 0;
  // Where the failure report and the closing wait go, and shown text when output is redirected.
  virtual ByteSink& standard_output() = 0;
  // The end of the program: the terminal as the user had it. Every way out may call it, more than
  // once.
  virtual void restore() = 0;
  // After the program was stopped and continued: the terminal in the program's modes again,
  // before the screen is drawn anew.
  virtual void reenter_modes() {}
};

// The host's terminal, set up for the program: in the program's modes, the display's start
// sequence sent.
std::unique_ptr<HostTerminal> open_host_terminal();

}  // namespace veskar::platform
