// The console of a POSIX host: the terminal on standard output or standard input, or redirected
// files and pipes, with the terminal's keys or the bytes of standard input.
#include "platform/host_terminal.hpp"

#include <unistd.h>

#include "platform/posix/byte_sink.hpp"
#include "platform/posix/redirected_keys.hpp"
#include "platform/posix/terminal.hpp"
#include "platform/posix/terminal_keys.hpp"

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

std::unique_ptr<HostConsole> open_host_console() {
  return std::make_unique<PosixConsole>();
}

}  // namespace veskar::platform
