// The console of a Windows host: the console on standard output or standard input, or
// redirected files and pipes, with the console's keys or the bytes of standard input; its
// standard handles.
#include "platform/host_terminal.hpp"

#include <memory>
#include <string_view>

#include "platform/byte_sink.hpp"
#include "platform/memory_display.hpp"
#include "platform/signals.hpp"
#include "platform/standard_descriptors.hpp"
#include "platform/terminal_display.hpp"
#include "platform/windows/redirected_keys.hpp"
#include "platform/windows/signals.hpp"
#include "platform/windows/terminal.hpp"
#include "platform/windows/terminal_keys.hpp"
#include "platform/windows/win32.hpp"

namespace veskar::platform {
namespace {

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// A byte sink on a standard handle: the bytes as they are, with no text mode of a C runtime
// between. The handle is looked up at each hand-over, as the standard streams may be claimed
// after the sink is made.
//
// A write that a pipe nobody empties keeps waiting is cancelled by a request to end, and one that
// a request found waiting is never begun: the request ends the run at once. After it, the end
// sequence's own bytes get a short wait; what does not go by then is given up.
class HandleSink final : public BufferedSink {
 public:
  explicit HandleSink(DWORD which) : which_(which) {}
  ~HandleSink() override { last_flush(); }
  HandleSink(const HandleSink&) = delete;
  HandleSink& operator=(const HandleSink&) = delete;

 private:
  bool hand_over(std::string_view bytes) noexcept override {
    const HANDLE handle = ::GetStdHandle(which_);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return true;
    while (!bytes.empty()) {
      if (termination_pending()) return false;
      DWORD wait = INFINITE;
      if (const auto left = wait_left()) {
        if (left->count() == 0) break;
        wait = static_cast<DWORD>(left->count());
      }
      windows::Written put;
      {
        const windows::CancellableWrite cancellable(wait);
        put = windows::write_fully(handle, bytes.data(), bytes.size());
      }
      bytes.remove_prefix(put.bytes);
      // All taken, or refused (dropped); else cancelled, and the loop's tests say why.
      if (put.error != ERROR_OPERATION_ABORTED) break;
    }
    return true;
  }

  DWORD which_;
};

class WindowsConsole final : public HostConsole {
 public:
  WindowsConsole()
      : input_(::GetStdHandle(STD_INPUT_HANDLE)),
        input_redirected_(!is_console(input_)),
        output_redirected_(!is_console(::GetStdHandle(STD_OUTPUT_HANDLE))),
        out_(STD_OUTPUT_HANDLE) {
    // The screen is standard output's console, else standard input's (its active screen); with
    // neither there is nothing to draw on.
    HANDLE screen = output_redirected_ ? nullptr : ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (screen == nullptr && !input_redirected_) {
      owned_screen_ =
          ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
      if (owned_screen_ != INVALID_HANDLE_VALUE) screen = owned_screen_;
    }
    if (screen != nullptr) {
      modes_ = std::make_unique<ConsoleModes>(input_redirected_ ? nullptr : input_, screen);
      if (modes_->sequences()) {
        output_ = std::make_unique<ConsoleOutput>(screen, *modes_);
        display_ = std::make_unique<TerminalDisplay>(*output_, console_size(screen), false);
      } else {
        display_ = std::make_unique<ConsoleApiDisplay>(screen, *modes_);
      }
    } else {
      display_ = std::make_unique<MemoryDisplay>();
    }
    if (input_redirected_) {
      keys_ = std::make_unique<HandleKeys>(input_);
    } else {
      keys_ = std::make_unique<ConsoleKeys>(input_);
    }
  }

  ~WindowsConsole() override {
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
  ByteSink& standard_output() override { return out_; }
  void restore() override {
    if (modes_ != nullptr) modes_->restore();
  }

 private:
  HANDLE input_;
  bool input_redirected_;
  bool output_redirected_;
  HANDLE owned_screen_ = INVALID_HANDLE_VALUE;
  std::unique_ptr<ConsoleModes> modes_;
  std::unique_ptr<ConsoleOutput> output_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<KeySource> keys_;
  HandleSink out_;
};

}  // namespace

void claim_standard_descriptors() noexcept {
  struct Stream {
    DWORD which;
    DWORD access;
  };
  for (const Stream stream :
       {Stream{STD_INPUT_HANDLE, GENERIC_READ}, Stream{STD_OUTPUT_HANDLE, GENERIC_WRITE},
        Stream{STD_ERROR_HANDLE, GENERIC_WRITE}}) {
    const HANDLE handle = ::GetStdHandle(stream.which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
    const HANDLE null = ::CreateFileW(L"NUL", stream.access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (null != INVALID_HANDLE_VALUE) ::SetStdHandle(stream.which, null);
  }
}

std::unique_ptr<HostConsole> open_host_console() {
  return std::make_unique<WindowsConsole>();
}

void write_standard_output(std::string_view bytes) {
  HandleSink(STD_OUTPUT_HANDLE).write(bytes);
}

void write_standard_error(std::string_view bytes) {
  HandleSink(STD_ERROR_HANDLE).write(bytes);
}

}  // namespace veskar::platform
