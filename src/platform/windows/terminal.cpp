#include "platform/windows/terminal.hpp"

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/emergency_restore.hpp"
#include "platform/windows/byte_sink.hpp"

namespace veskar::platform {
namespace {

// What the console's undo needs, kept where the emergency restore can reach it and set before
// the restore is armed.
HANDLE g_input = nullptr;
HANDLE g_output = nullptr;
bool g_have_input = false;
DWORD g_input_mode = 0;
DWORD g_output_mode = 0;
bool g_have_cursor = false;
CONSOLE_CURSOR_INFO g_cursor{};

struct WideWritten {
  std::size_t characters = 0;  // how many the console took
  DWORD error = 0;             // the error that stopped it; 0 when none did
};

// The characters the console took, all of them unless it has gone or the write was cancelled.
WideWritten write_wide(HANDLE output, const wchar_t* text, std::size_t size) noexcept {
  // A console takes a limited amount at once, so the text goes in pieces.
  constexpr std::size_t kPiece = 8192;
  WideWritten done;
  while (done.characters < size) {
    DWORD put = 0;
    const auto piece = static_cast<DWORD>(std::min(size - done.characters, kPiece));
    if (!::WriteConsoleW(output, text + done.characters, piece, &put, nullptr)) {
      done.error = ::GetLastError();
      break;
    }
    if (put == 0) break;
    done.characters += put;
  }
  return done;
}

// The console's undo, for its own restore and the emergency one alike: the exit bytes as the
// console's characters (UTF-8 takes at least as many bytes as UTF-16 takes units), then its modes
// and its cursor as they were.
void undo(std::string_view exit_bytes) noexcept {
  wchar_t text[kExitBytes];
  const int size = exit_bytes.empty()
                       ? 0
                       : ::MultiByteToWideChar(CP_UTF8, 0, exit_bytes.data(),
                                               static_cast<int>(exit_bytes.size()), text,
                                               static_cast<int>(std::size(text)));
  write_wide(g_output, text, size > 0 ? static_cast<std::size_t>(size) : 0);
  if (g_have_input) ::SetConsoleMode(g_input, g_input_mode);
  ::SetConsoleMode(g_output, g_output_mode);
  if (g_have_cursor) ::SetConsoleCursorInfo(g_output, &g_cursor);
}

void put_back() noexcept {
  if (disarm_emergency_restore()) undo(exit_bytes());
}

// Whether the console follows the terminal sequences, tried on a screen buffer of its own that
// is never shown: a console that takes the mode may still only pass the sequences on, counting
// their bytes as cells of its own (wine's does), and drawing through its calls then keeps its
// cells and the screen alike.
bool follows_sequences() {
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

TerminalSize terminal_size(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(output, &info)) return kPcScreen;
  return usable_size(
      {info.srWindow.Right - info.srWindow.Left + 1, info.srWindow.Bottom - info.srWindow.Top + 1});
}

TerminalModes::TerminalModes(HANDLE input, HANDLE output) {
  put_back();  // only one console is in the program's modes
  g_input = input;
  g_output = output;
  g_have_input = input != nullptr && ::GetConsoleMode(input, &g_input_mode);
  ::GetConsoleMode(output, &g_output_mode);
  g_have_cursor = ::GetConsoleCursorInfo(output, &g_cursor);
  set_exit_bytes({});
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
  sequences_ =
      follows_sequences() && ::SetConsoleMode(output, plain | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                                                          DISABLE_NEWLINE_AUTO_RETURN);
  if (!sequences_) ::SetConsoleMode(output, plain);
  set_emergency_restore(undo);
}

TerminalModes::~TerminalModes() {
  restore();
}

void TerminalModes::restore() noexcept {
  put_back();
}

std::size_t HandleOutput::write(std::string_view bytes) {
  const std::wstring text = windows::wide(bytes);
  // A console whose output is paused (the Pause key, a selection being made) keeps the write
  // waiting until a request to end cancels it. A console that has gone shows nothing more.
  std::size_t done = 0;
  hand_over_until_the_end(end_wait_, [&]() -> DWORD {
    const WideWritten put = write_wide(output_, text.data() + done, text.size() - done);
    done += put.characters;
    return done == text.size() ? 0 : put.error;
  });
  return done == text.size() ? bytes.size() : 0;
}

}  // namespace veskar::platform
