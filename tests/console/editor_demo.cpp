// A small program over the real screen, keys and answer editor, for the terminal tests: it asks
// "? " and reads answers, showing each one between brackets on the next line, until an empty
// answer ends it. Ctrl+C or Ctrl+Break while an answer is typed writes "*Break*" behind it and
// ends. The terminal is put back on every way out.
#include <unistd.h>

#include <memory>
#include <string>

#include "console/answer_editor.hpp"
#include "console/screen.hpp"
#include "lifecycle/failure.hpp"
#include "platform/byte_sink.hpp"
#include "platform/signals.hpp"
#include "platform/stream_keys.hpp"
#include "platform/terminal_display.hpp"
#include "platform/terminal_keys.hpp"

int main() {
  using namespace veskar;
  platform::install_signal_handlers();
  auto console = platform::open_console_display();
  platform::FdSink out(STDOUT_FILENO);
  const console::Redirection redirection{!platform::is_terminal(STDIN_FILENO),
                                         !platform::is_terminal(STDOUT_FILENO)};
  console::Screen screen(*console.display, out, redirection);
  std::unique_ptr<platform::KeySource> keys;
  if (redirection.input || console.terminal == nullptr) {
    keys = std::make_unique<platform::StreamKeys>(STDIN_FILENO);
  } else {
    keys = std::make_unique<platform::TerminalKeys>(console.terminal->fd(),
                                                    console.terminal->erase_byte());
  }

  int status = 0;
  try {
    screen.clear();
    for (;;) {
      screen.write_bytes("? ");
      const std::string answer = console::read_answer_line(screen, *keys);
      screen.answer_new_line();
      screen.show_line("[" + answer + "]");
      if (answer.empty()) break;
    }
  } catch (const Failure& failure) {
    screen.write_direct(failure.code() == FailureCode::break_end ? "*Break*"
                                                                 : message_text(failure.code()));
    status = failure.code() == FailureCode::break_end ? 130 : 1;
  } catch (const platform::TerminationRequested&) {
    status = 143;
  }
  screen.finish();
  return status;
}
