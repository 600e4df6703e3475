#include "platform/windows/terminal.hpp"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "platform/cp437.hpp"
#include "platform/windows/signals.hpp"

namespace veskar::platform {
namespace {

constexpr TerminalSize kFallbackSize{80, 25};
constexpr int kMinHeight = 3;
constexpr WORD kAttribute = 0x07;  // light grey on black
// The cursor's height in percent of the cell: the PC's underline is its last scan line of
// eight, the insert cursor its lower half.
constexpr DWORD kUnderline = 13;
constexpr DWORD kHalfBlock = 50;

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

ConsoleApiDisplay::ConsoleApiDisplay(HANDLE output, ConsoleModes& modes)
    : output_(output), modes_(modes), size_(console_size(output)) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(output, &info)) {
    left_ = info.srWindow.Left;
    top_ = info.srWindow.Top;
  }
  if (!::GetConsoleCursorInfo(output, &user_cursor_)) user_cursor_ = {25, TRUE};
  ::SetConsoleTextAttribute(output, kAttribute);
  hide_cursor();
}

COORD ConsoleApiDisplay::at(int line, int column) const {
  return {static_cast<SHORT>(left_ + column - 1), static_cast<SHORT>(top_ + line - 1)};
}

void ConsoleApiDisplay::put(int line, int column, std::string_view bytes) {
  if (bytes.empty()) return;
  std::vector<CHAR_INFO> cells(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    cells[i].Char.UnicodeChar =
        static_cast<WCHAR>(cp437_code_point(static_cast<std::uint8_t>(bytes[i])));
    cells[i].Attributes = kAttribute;
  }
  const COORD start = at(line, column);
  SMALL_RECT region{start.X, start.Y, static_cast<SHORT>(start.X + bytes.size() - 1), start.Y};
  ::WriteConsoleOutputW(output_, cells.data(), {static_cast<SHORT>(bytes.size()), 1}, {0, 0},
                        &region);
}

void ConsoleApiDisplay::clear_lines(int first, int last) {
  for (int line = first; line <= last; ++line) {
    DWORD done = 0;
    const auto width = static_cast<DWORD>(size_.width);
    ::FillConsoleOutputCharacterW(output_, L' ', width, at(line, 1), &done);
    ::FillConsoleOutputAttribute(output_, kAttribute, width, at(line, 1), &done);
  }
}

void ConsoleApiDisplay::scroll_up(int first, int last) {
  if (first >= last) {
    clear_lines(first, last);
    return;
  }
  const COORD top_left = at(first, 1);
  const COORD bottom_right = at(last, size_.width);
  const SMALL_RECT lines{top_left.X, top_left.Y, bottom_right.X, bottom_right.Y};
  const SMALL_RECT below_first{top_left.X, static_cast<SHORT>(top_left.Y + 1), bottom_right.X,
                               bottom_right.Y};
  CHAR_INFO blank{};
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = kAttribute;
  // The lines below the first move up onto it; the last, left uncovered, is blanked.
  ::ScrollConsoleScreenBufferW(output_, &below_first, &lines, top_left, &blank);
}

void ConsoleApiDisplay::move_cursor(int line, int column) {
  ::SetConsoleCursorPosition(output_, at(line, column));
}

void ConsoleApiDisplay::set_cursor(bool visible, DWORD size) {
  const CONSOLE_CURSOR_INFO cursor{size, visible ? TRUE : FALSE};
  ::SetConsoleCursorInfo(output_, &cursor);
}

void ConsoleApiDisplay::show_cursor(CursorShape shape) {
  set_cursor(true, shape == CursorShape::half_block ? kHalfBlock : kUnderline);
}

void ConsoleApiDisplay::hide_cursor() {
  set_cursor(false, kUnderline);
}

void ConsoleApiDisplay::bell() {
  DWORD done = 0;
  ::WriteConsoleW(output_, L"\a", 1, &done, nullptr);
}

void ConsoleApiDisplay::finish(int line, int column) {
  if (finished_) return;
  finished_ = true;
  clear_lines(size_.height, size_.height);
  move_cursor(line, column);
  ::SetConsoleCursorInfo(output_, &user_cursor_);
  modes_.restore();
}

}  // namespace veskar::platform
