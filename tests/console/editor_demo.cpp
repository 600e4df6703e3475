// A small program over the real screen, keys and answer editor, for the terminal tests: it asks
// "? " and reads answers, showing each one between brackets on the next line, until an empty
// answer ends it. Ctrl+C or Ctrl+Break while an answer is typed writes "*Break*" behind it and
// ends. The terminal is put back on every way out.
#include <string>

#include "console/answer_editor.hpp"
#include "console/screen.hpp"
#include "lifecycle/failure.hpp"
#include "platform/host_terminal.hpp"
#include "platform/signals.hpp"

int main() {
  using namespace veskar;
  platform::install_signal_handlers();
  const auto host = platform::open_host_terminal();
  console::Screen screen(host->display(), host->standard_output(),
                         {host->input_redirected(), host->output_redirected()});

  int status = 0;
  try {
    screen.clear();
    for (;;) {
      screen.write_bytes("? ");
      const std::string answer = console::read_answer_line(screen, host->keys());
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
