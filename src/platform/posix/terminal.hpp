// The terminal device: its size, its erase byte and its raw mode. Raw mode is what the PC
// keyboard needs (every key arrives as bytes, no echo, no signal keys, no flow control, no CR/NL
// translation on input or output) and stands for the DOS "Ctrl+Break checking off" for the whole
// run. The terminal is put back on every way out: the destructor, restore(), and, through the
// emergency restore that raw mode arms, a fatal signal, a stop, exit() and an escaping exception
// (std::terminate).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/byte_sink.hpp"
#include "platform/display.hpp"
#include "platform/key_decoder.hpp"
#include "platform/terminal_display.hpp"

namespace veskar::platform {

// The size a terminal reports, as the program takes it (usable_size); the PC's screen where the
// ioctl fails.
TerminalSize terminal_size(int fd);

bool is_terminal(int fd);

// TERM begins with "linux": the Linux console, with its own cursor-shape sequences.
bool is_linux_console();

class Terminal {
 public:
  // A terminal on an open descriptor that the caller keeps open; nullptr if fd is no terminal.
  static std::unique_ptr<Terminal> on_fd(int fd);
  // The controlling terminal, opened as /dev/tty and closed by the destructor; nullptr if the
  // process has none.
  static std::unique_ptr<Terminal> controlling();

  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // The descriptor to read keys from and to draw on.
  int fd() const { return fd_; }
  TerminalSize size() const { return terminal_size(fd_); }
  // The byte the terminal sends for its Backspace key (VERASE, normally 7Fh), as the terminal
  // had it at start; the key decoder takes it as the PC Backspace.
  std::uint8_t erase_byte() const { return erase_; }

  // Saves the terminal's modes and sets raw mode. Only one terminal is in raw mode at a time.
  void enter_raw();
  bool raw() const { return raw_; }
  // Writes the exit bytes (emergency_restore.hpp) and puts the saved modes back; does nothing
  // when they are back already, so every way out may call it. Once a request to end has come,
  // neither waits long for a terminal that does not drain: the bytes get the end's short wait
  // (EndWait) and the modes come back at once.
  void restore() noexcept;
  // After the program was stopped and continued: raw mode again, armed as before, when the
  // stop undid it (the modes saved at start stay the ones put back at the end).
  void reenter_raw_mode();
  // The end's short wait for what is written to the terminal, its display's bytes and its exit
  // bytes alike.
  EndWait& end_wait() { return end_wait_; }

 private:
  Terminal(int fd, bool owned);
  // Raw mode from the modes saved at start, and the restore armed.
  void apply_raw();

  int fd_;
  bool owned_;
  bool raw_ = false;
  std::uint8_t erase_ = 0x7F;
  EndWait end_wait_;
};

// A terminal display's output on a descriptor. A terminal, when given, is restored by the
// display's finish; it must outlive the output. A terminal that stops draining (its reader gone
// quiet, its output stopped) holds a write no longer than a request to end: the write stops
// there, short, for the next safe point to end the run; the end sequence's own bytes get its
// short wait.
class FdOutput final : public TerminalOutput {
 public:
  explicit FdOutput(int fd, Terminal* terminal = nullptr) : fd_(fd), terminal_(terminal) {}

  std::size_t write(std::string_view bytes) override;
  void restore() override;
  std::optional<TerminalSize> size() const override { return terminal_size(fd_); }

 private:
  int fd_;
  Terminal* terminal_;
  EndWait end_wait_;  // without a terminal
};

// What the program draws on, chosen by where standard output and standard input lead:
// standard output a terminal: a TerminalDisplay on fd 1; otherwise standard input a terminal: a
// TerminalDisplay on the controlling terminal (/dev/tty); neither: a MemoryDisplay of 80 by 25.
// The terminal, when there is one, is in raw mode and the display has sent its start sequence,
// drawing in the locale's character set (terminal_charset.hpp). The key decoder reads from
// terminal->fd(), takes terminal->erase_byte() as Backspace and `typed` for the bytes from 80h up.
struct OpenedTerminal {
  std::unique_ptr<Terminal> terminal;  // declared first: it outlives the display
  std::unique_ptr<FdOutput> output;
  std::unique_ptr<Display> display;
  TypedBytes typed;
};

OpenedTerminal open_terminal();

}  // namespace veskar::platform
