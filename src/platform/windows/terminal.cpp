#include "platform/windows/terminal.hpp"

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/windows/signals.hpp"

namespace veskar::platform {
namespace {

constexpr TerminalSize kFallbackSize{80, 25};
constexpr int kMinHeight = 3;

// What a way out that skips the end sequence needs, kept where the emergency restore can reach
// it: armed last, disarmed by taking it, so the console is put back at most once.
std::atomic<bool> g_armed{false};
HANDLE g_input = nullptr;
HANDLE g_output = nullptr;
bool g_have_input = false;
DWORD g_input_mode = 0;
DWORD g_output_mode = 0;
bool g_have_cursor = false;
CONSOLE_CURSOR_INFO g_cursor{};
wchar_t g_exit[255];
std::atomic<std::size_t> g_exit_size{0};

// The characters the console took, all of them unless it has gone.
std::size_t write_console(HANDLE output, const wchar_t* text, std::size_t size) noexcept {
  // A console takes a limited amount at once, so the text goes in pieces.
  constexpr std::size_t kPiece = 8192;
  std::size_t done = 0;
  while (done < size) {
    DWORD put = 0;
    const auto piece = static_cast<DWORD>(std::min(size - done, kPiece));
    if (!::WriteConsoleW(output, text + done, piece, &put, nullptr) || put == 0) break;
    done += put;
  }
  return done;
}

void put_back() noexcept {
  if (!g_armed.exchange(false)) return;
  windows::set_emergency_restore(nullptr);
  write_console(g_output, g_exit, g_exit_size.load());
  if (g_have_input) ::SetConsoleMode(g_input, g_input_mode);
  ::SetConsoleMode(g_output, g_output_mode);
  if (g_have_cursor) ::SetConsoleCursorInfo(g_output, &g_cursor);
}

// Whether the console follows the terminal sequences, tried on a screen buffer of its own that
// is never shown: a console that takes the mode may still only pass the sequences on, counting
// their bytes as cells of its own (wine's does), and drawing through its calls then keeps its
// cells and the screen alike.
bool console_follows_sequences() {
  const HANDLE trial =
      ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (trial == INVALID_HANDLE_VALUE) return false;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  DWORD done = 0;
  const bool follows =
      ::SetConsoleMode(trial, ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) &&
      ::WriteConsoleW(trial, L"\x1b[2;3H", 6, &done, nullptr) &&
      ::GetConsoleScreenBufferInfo(trial, &info) && info.dwCursorPosition.X == 2 &&
      info.dwCursorPosition.Y == 1;
  ::CloseHandle(trial);
  return follows;
}

}  // namespace

TerminalSize console_size(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(output, &info)) return kFallbackSize;
  TerminalSize size{info.srWindow.Right - info.srWindow.Left + 1,
                    info.srWindow.Bottom - info.srWindow.Top + 1};
  if (size.width <= 0 || size.height <= 0) return kFallbackSize;
  size.height = std::max(size.height, kMinHeight);
  return size;
}

ConsoleModes::ConsoleModes(HANDLE input, HANDLE output) {
  put_back();  // only one console is in the program's modes
  g_input = input;
  g_output = output;
  g_have_input = input != nullptr && ::GetConsoleMode(input, &g_input_mode);
  ::GetConsoleMode(output, &g_output_mode);
  g_have_cursor = ::GetConsoleCursorInfo(output, &g_cursor);
  g_exit_size.store(0);
  if (g_have_input) {
    const DWORD raw =
        (g_input_mode &
         ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                             ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT)) |
        ENABLE_WINDOW_INPUT;
    ::SetConsoleMode(input, raw);
  }
  // The screen model wraps, knowing the pending wrap: the console does not.
  const DWORD plain = (g_output_mode | ENABLE_PROCESSED_OUTPUT) & ~DWORD{ENABLE_WRAP_AT_EOL_OUTPUT};
  sequences_ = console_follows_sequences() &&
               ::SetConsoleMode(output, plain | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                                            DISABLE_NEWLINE_AUTO_RETURN);
  if (!sequences_) ::SetConsoleMode(output, plain);
  g_armed.store(true);
  windows::set_emergency_restore(put_back);
}

ConsoleModes::~ConsoleModes() {
  restore();
}

void ConsoleModes::set_exit_bytes(std::string_view bytes) {
  const std::wstring text = windows::wide(bytes);
  const std::size_t size = std::min(text.size(), std::size(g_exit));
  // Shrink first, then fill, then grow: a way out in between writes a shorter, whole prefix.
  g_exit_size.store(0);
  std::copy_n(text.begin(), size, g_exit);
  g_exit_size.store(size);
}

void ConsoleModes::restore() noexcept {
  put_back();
}

std::size_t ConsoleOutput::write(std::string_view bytes) {
  const std::wstring text = windows::wide(bytes);
  // A console that has gone shows nothing more.
  return write_console(output_, text.data(), text.size()) == text.size() ? bytes.size() : 0;
}

}  // namespace veskar::platform
