// The console of a POSIX host: the terminal on standard output or standard input, or redirected
// files and pipes, with the terminal's keys or the bytes of standard input.
#include <unistd.h>

#include "platform/byte_sink.hpp"
#include "platform/console_host.hpp"
#include "platform/fd_write.hpp"
#include "platform/memory_display.hpp"
#include "platform/stream_keys.hpp"
#include "platform/terminal.hpp"
#include "platform/terminal_display.hpp"
#include "platform/terminal_keys.hpp"

namespace veskar::platform {
namespace {

// Joins a display to its descriptor and, if there is one, to the Terminal behind it. The Terminal
// is borrowed, not owned; when null, the exit bytes and the restore are skipped while writes still
// go to fd_.
class FdOutput final : public TerminalOutput {
 public:
  FdOutput(int fd, Terminal* terminal) : fd_(fd), terminal_(terminal) {}

  std::size_t write(std::string_view bytes) override {
    return write_fully(fd_, bytes.data(), bytes.size());
  }
  void set_exit_bytes(std::string_view bytes) override {
    if (terminal_ != nullptr) terminal_->set_exit_bytes(bytes);
  }
  void restore() override {
    if (terminal_ != nullptr) terminal_->restore();
  }

 private:
  int fd_;
  Terminal* terminal_;
};

class PosixConsole final : public HostConsole {
 public:
  PosixConsole()
      : input_redirected_(!is_terminal(STDIN_FILENO)),
        output_redirected_(!is_terminal(STDOUT_FILENO)),
        console_(open_console_display()),
        out_(STDOUT_FILENO) {
    // With input piped in and output on a screen, console_ has a terminal but the keys are still
    // read from the pipe.
    if (!input_redirected_ && console_.terminal != nullptr) {
      keys_ =
          std::make_unique<TerminalKeys>(console_.terminal->fd(), console_.terminal->erase_byte());
    } else {
      keys_ = std::make_unique<StreamKeys>(STDIN_FILENO);
    }
  }

  bool input_redirected() const override { return input_redirected_; }
  bool output_redirected() const override { return output_redirected_; }
  Display& display() override { return *console_.display; }
  KeySource& keys() override { return *keys_; }
  ByteSink& standard_output() override { return out_; }
  void restore() override {
    if (console_.terminal != nullptr) console_.terminal->restore();
  }
  void resume() override {
    if (console_.terminal != nullptr) console_.terminal->resume_raw();
  }

 private:
  bool input_redirected_;
  bool output_redirected_;
  // Must stay ahead of keys_: members are destroyed in reverse order, so the keys go before the
  // terminal whose descriptor they were given.
  ConsoleDisplay console_;
  FdSink out_;
  std::unique_ptr<KeySource> keys_;
};

}  // namespace

// Wraps fd in an FdOutput and delegates; a non-null terminal must live as long as the display may
// call on it.
TerminalDisplay::TerminalDisplay(int fd, TerminalSize size, bool linux_console, Terminal* terminal)
    : TerminalDisplay(std::make_unique<FdOutput>(fd, terminal), size, linux_console) {}

ConsoleDisplay open_console_display() {
  ConsoleDisplay console;
  // Standard output is asked first. With output sent to a file and input typed, the second branch
  // draws on the controlling terminal instead, so the screen stays out of the file.
  if (is_terminal(STDOUT_FILENO)) {
    console.terminal = Terminal::on_fd(STDOUT_FILENO);
  } else if (is_terminal(STDIN_FILENO)) {
    console.terminal = Terminal::controlling();
  }
  // Covers both streams being redirected and a terminal that could not be opened; display is thus
  // set on either path, as PosixConsole::display() dereferences it unchecked.
  if (console.terminal == nullptr) {
    console.display = std::make_unique<MemoryDisplay>();
    return console;
  }
  console.terminal->enter_raw();
  // The raw pointer stays good after the return: moving console hands over the smart pointer,
  // while the Terminal itself stays where it is.
  console.display = std::make_unique<TerminalDisplay>(
      console.terminal->fd(), console.terminal->size(), is_linux_console(), console.terminal.get());
  return console;
}

std::unique_ptr<HostConsole> open_host_console() {
  return std::make_unique<PosixConsole>();
}

// The temporary sink flushes in its destructor at the end of the statement, so nothing waits in
// its buffer after the return.
void write_standard_output(std::string_view bytes) {
  FdSink(STDOUT_FILENO).write(bytes);
}

void write_standard_error(std::string_view bytes) {
  FdSink(STDERR_FILENO).write(bytes);
}

}  // namespace veskar::platform
