// The console of a POSIX host: the terminal on standard output or standard input, or redirected
// files and pipes, with the terminal's keys or the bytes of standard input; and the host's files.
#include "platform/host_terminal.hpp"

#include <unistd.h>

#include "platform/host_files.hpp"
#include "platform/memory_display.hpp"
#include "platform/posix/byte_sink.hpp"
#include "platform/posix/host_files.hpp"
#include "platform/posix/redirected_keys.hpp"
#include "platform/posix/signals.hpp"
#include "platform/posix/terminal.hpp"
#include "platform/posix/terminal_keys.hpp"
#include "platform/posix/write_fully.hpp"
#include "platform/terminal_display.hpp"

namespace veskar::platform {
namespace {

class PosixConsole final : public HostConsole {
 public:
  PosixConsole()
      : input_redirected_(!is_terminal(STDIN_FILENO)),
        output_redirected_(!is_terminal(STDOUT_FILENO)),
        console_(open_console_display()),
        out_(STDOUT_FILENO) {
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
  ConsoleDisplay console_;
  FdSink out_;
  std::unique_ptr<KeySource> keys_;
};

}  // namespace

std::size_t FdOutput::write(std::string_view bytes) {
  return write_fully(fd_, bytes.data(), bytes.size()).bytes;
}

void FdOutput::set_exit_bytes(std::string_view bytes) {
  if (terminal_ != nullptr) terminal_->set_exit_bytes(bytes);
}

void FdOutput::restore() {
  if (terminal_ != nullptr) terminal_->restore();
}

ConsoleDisplay open_console_display() {
  ConsoleDisplay console;
  if (is_terminal(STDOUT_FILENO)) {
    console.terminal = Terminal::on_fd(STDOUT_FILENO);
  } else if (is_terminal(STDIN_FILENO)) {
    console.terminal = Terminal::controlling();
  }
  if (console.terminal == nullptr) {
    console.display = std::make_unique<MemoryDisplay>();
    return console;
  }
  console.terminal->enter_raw();
  console.output = std::make_unique<FdOutput>(console.terminal->fd(), console.terminal.get());
  console.display = std::make_unique<TerminalDisplay>(*console.output, console.terminal->size(),
                                                      is_linux_console());
  return console;
}

std::unique_ptr<HostConsole> open_host_console() {
  return std::make_unique<PosixConsole>();
}

std::unique_ptr<HostFiles> open_host_files(std::string drive_folder) {
  // The signal pipe is the program's own: writing it would block for good once it is full.
  return std::make_unique<PosixHostFiles>(
      std::move(drive_folder), std::vector<int>{STDIN_FILENO, STDOUT_FILENO, signal_fd()});
}

void write_standard_output(std::string_view bytes) {
  FdSink(STDOUT_FILENO).write(bytes);
}

void write_standard_error(std::string_view bytes) {
  FdSink(STDERR_FILENO).write(bytes);
}

}  // namespace veskar::platform
