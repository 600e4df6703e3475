// The terminal of a POSIX host: the terminal on standard output or standard input, or redirected
// files and pipes, with the terminal's keys or the bytes of standard input.
#include "platform/host_terminal.hpp"

#include <unistd.h>

#include "platform/posix/byte_sink.hpp"
#include "platform/posix/redirected_keys.hpp"
#include "platform/posix/terminal.hpp"
#include "platform/posix/terminal_keys.hpp"

namespace veskar::platform {
namespace {

// Decides once, at construction, where the screen and the keys come from. Opening the terminal
// also puts it in raw mode, and destroying this object restores its modes through the Terminal
// that opened_ holds.
class PosixHostTerminal final : public HostTerminal {
 public:
  PosixHostTerminal()
      : input_redirected_(!is_terminal(STDIN_FILENO)),
        output_redirected_(!is_terminal(STDOUT_FILENO)),
        opened_(open_terminal()),
        out_(STDOUT_FILENO) {
    // With standard input from a file and standard output on a terminal, the screen is that
    // terminal but the keys are the file's bytes. A null terminal here means /dev/tty could not be
    // opened.
    if (!input_redirected_ && opened_.terminal != nullptr) {
      keys_ = std::make_unique<TerminalKeys>(opened_.terminal->fd(), opened_.terminal->erase_byte(),
                                             DecodedKeys::kSequencePause, opened_.typed);
    } else {
      keys_ = std::make_unique<StreamKeys>(STDIN_FILENO);
    }
  }

  bool input_redirected() const override { return input_redirected_; }
  bool output_redirected() const override { return output_redirected_; }
  Display& display() override { return *opened_.display; }
  KeySource& keys() override { return *keys_; }
  ByteSink& standard_output() override { return out_; }
  void restore() override {
    if (opened_.terminal != nullptr) opened_.terminal->restore();
  }
  void reenter_modes() override {
    // Does nothing unless a stop has disarmed the emergency restore.
    if (opened_.terminal != nullptr) opened_.terminal->reenter_raw_mode();
  }

 private:
  bool input_redirected_;
  bool output_redirected_;
  // Declared before keys_, so the key source is destroyed before the terminal whose descriptor it
  // was given.
  OpenedTerminal opened_;
  FdSink out_;
  std::unique_ptr<KeySource> keys_;
};

}  // namespace

std::unique_ptr<HostTerminal> open_host_terminal() {
  return std::make_unique<PosixHostTerminal>();
}

}  // namespace veskar::platform
