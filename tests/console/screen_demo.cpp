// A small program over the real screen code, for the terminal test: it clears the screen,
// switches the function-key line on, shows lines until the text window scrolls, shows a line of
// code page 437 glyphs, then raises a failure and ends through the program's end sequence: the
// failure report, the closing wait for a key, the terminal put back.
//
// A termination signal during the closing wait ends it through the same restore.
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "console/screen.hpp"
#include "lifecycle/failure.hpp"
#include "lifecycle/program_end.hpp"
#include "platform/posix/byte_sink.hpp"
#include "platform/posix/signals.hpp"
#include "platform/posix/terminal.hpp"
#include "platform/signals.hpp"

namespace {

using veskar::console::Screen;

class DemoEndConsole final : public veskar::EndConsole {
 public:
  DemoEndConsole(Screen& screen, veskar::platform::Terminal* terminal)
      : screen_(screen), terminal_(terminal) {}

  void write_direct(std::string_view bytes) override { screen_.write_direct(bytes); }
  bool both_console() const override {
    return !screen_.redirection().input && !screen_.redirection().output;
  }
  void pause() override {
    screen_.flush();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  void discard_typeahead() override {
    if (terminal_ != nullptr) ::tcflush(terminal_->fd(), TCIFLUSH);
  }
  // One byte from the terminal ends the wait; a termination signal ends the program.
  void wait_any_key() override {
    screen_.flush();
    if (terminal_ == nullptr) return;
    for (;;) {
      veskar::platform::safe_point();
      const auto ready = veskar::platform::wait_for_input(terminal_->fd(), -1);
      veskar::platform::safe_point();
      if (ready == veskar::platform::Readiness::failed) return;
      char byte;
      if (ready == veskar::platform::Readiness::input && ::read(terminal_->fd(), &byte, 1) == 1) {
        return;
      }
    }
  }
  void restore() override { screen_.finish(); }

 private:
  Screen& screen_;
  veskar::platform::Terminal* terminal_;
};

}  // namespace

int main() {
  veskar::platform::install_signal_handlers();
  auto opened = veskar::platform::open_terminal();
  veskar::platform::FdSink out(STDOUT_FILENO);
  const veskar::console::Redirection redirection{!veskar::platform::is_terminal(STDIN_FILENO),
                                                 !veskar::platform::is_terminal(STDOUT_FILENO)};
  Screen screen(*opened.display, out, redirection);
  DemoEndConsole end_console(screen, opened.terminal.get());
  veskar::ProgramEnd end(end_console);

  try {
    screen.clear();
    screen.toggle_function_key_line();
    for (int n = 1; n <= 30; ++n) {
      screen.show_line("line " + std::string(n < 10 ? "0" : "") + std::to_string(n));
    }
    screen.show_line("glyphs \x01 \x1b \xfe end");
    screen.flush();
    veskar::raise_failure(veskar::FailureCode::illegal_function_call);
  } catch (const veskar::Failure& failure) {
    try {
      return end.failure_end(failure);
    } catch (const veskar::platform::TerminationRequested& request) {
      end.termination_end();
      opened.display.reset();
      opened.terminal.reset();
      veskar::platform::die_by(request.signal);
    }
  }
}
