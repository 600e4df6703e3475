// The terminal of a Windows host: the Windows console on standard output or standard input, or
// redirected files and pipes, with the console's keys or the bytes of standard input.
#include "platform/host_terminal.hpp"

#include <memory>
#include <string_view>

#include "platform/memory_display.hpp"
#include "platform/terminal_display.hpp"
#include "platform/windows/api_display.hpp"
#include "platform/windows/byte_sink.hpp"
#include "platform/windows/redirected_keys.hpp"
#include "platform/windows/terminal.hpp"
#include "platform/windows/terminal_keys.hpp"
#include "platform/windows/win32.hpp"

namespace veskar::platform {
namespace {

bool is_terminal(HANDLE handle) {
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console handle, so files, pipes and the NUL device all count
  // as redirected.
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

class WindowsHostTerminal final : public HostTerminal {
 public:
  WindowsHostTerminal()
      : input_(::GetStdHandle(STD_INPUT_HANDLE)),
        input_redirected_(!is_terminal(input_)),
        output_redirected_(!is_terminal(::GetStdHandle(STD_OUTPUT_HANDLE))),
        out_(STD_OUTPUT_HANDLE) {
    // The screen is standard output's console, else standard input's (its active screen); with
    // neither there is nothing to draw on.
    HANDLE screen = output_redirected_ ? nullptr : ::GetStdHandle(STD_OUTPUT_HANDLE);
    // With output sent to a file and keys still typed at the console, CONOUT$ reaches the screen
    // that the standard handle no longer names. If it cannot be opened, screen stays null and the
    // memory display is used.
    if (screen == nullptr && !input_redirected_) {
      owned_screen_ =
          ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
      if (owned_screen_ != INVALID_HANDLE_VALUE) screen = owned_screen_;
    }
    if (screen != nullptr) {
      // Made before the display, as its answer on sequences decides which kind is built; a
      // redirected input is passed as null.
      modes_ = std::make_unique<TerminalModes>(input_redirected_ ? nullptr : input_, screen);
      if (modes_->sequences()) {
        output_ = std::make_unique<HandleOutput>(screen, *modes_);
        display_ = std::make_unique<TerminalDisplay>(*output_, terminal_size(screen), false);
      } else {
        display_ = std::make_unique<ApiDisplay>(screen, *modes_);
      }
    } else {
      display_ = std::make_unique<MemoryDisplay>();
    }
    if (input_redirected_) {
      keys_ = std::make_unique<HandleKeys>(input_);
    } else {
      keys_ = std::make_unique<TerminalKeys>(input_);
    }
  }

  // The resets run here because members would otherwise be destroyed only after this body, when
  // the screen's handle is already closed. The display goes before modes_, to which ApiDisplay
  // keeps a reference.
  ~WindowsHostTerminal() override {
    keys_.reset();
    display_.reset();
    output_.reset();
    modes_.reset();
    if (owned_screen_ != INVALID_HANDLE_VALUE) ::CloseHandle(owned_screen_);
  }

  bool input_redirected() const override { return input_redirected_; }
  bool output_redirected() const override { return output_redirected_; }
  Display& display() override { return *display_; }
  KeySource& keys() override { return *keys_; }
  // Leads to standard output even while the display draws on CONOUT$, so redirected bytes stay
  // apart from the drawn screen.
  ByteSink& standard_output() override { return out_; }
  void restore() override {
    // Null when there was no console to draw on.
    if (modes_ != nullptr) modes_->restore();
  }

 private:
  HANDLE input_;
  bool input_redirected_;
  bool output_redirected_;
  // Set only when CONOUT$ was opened here; a screen taken from the standard handle is not closed
  // by the destructor.
  HANDLE owned_screen_ = INVALID_HANDLE_VALUE;
  std::unique_ptr<TerminalModes> modes_;
  std::unique_ptr<HandleOutput> output_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<KeySource> keys_;
  HandleSink out_;
};

}  // namespace

std::unique_ptr<HostTerminal> open_host_terminal() {
  return std::make_unique<WindowsHostTerminal>();
}

}  // namespace veskar::platform
