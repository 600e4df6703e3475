/*
 * Draws on a Windows console by writing character cells straight into its screen buffer, so
 * nothing is held back for a flush. Callers count lines and columns from 1 within the window;
 * these become buffer coordinates through the window's corner, which is read once at construction
 * together with the size. The user's cursor is saved there too, and finish gives it back before
 * the console modes are restored.
 */
#include "platform/windows/api_display.hpp"

#include <vector>

#include "platform/cp437.hpp"

namespace veskar::platform {
namespace {

constexpr WORD kAttribute = 0x07;  // light grey on black
// The cursor's height in percent of the cell: the PC's underline is its last scan line of
// eight, the insert cursor its lower half.
constexpr DWORD kUnderline = 13;
constexpr DWORD kHalfBlock = 50;

}  // namespace

ApiDisplay::ApiDisplay(HANDLE output, TerminalModes& modes)
    : output_(output), modes_(modes), size_(terminal_size(output)) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(output, &info)) {
    left_ = info.srWindow.Left;
    top_ = info.srWindow.Top;
  }
  // Read before hide_cursor changes it, or finish would give back a hidden cursor; when it cannot
  // be read, a visible one of 25 percent stands in.
  if (!::GetConsoleCursorInfo(output, &user_cursor_)) user_cursor_ = {25, TRUE};
  ::SetConsoleTextAttribute(output, kAttribute);
  hide_cursor();
}

COORD ApiDisplay::at(int line, int column) const {
  return {static_cast<SHORT>(left_ + column - 1), static_cast<SHORT>(top_ + line - 1)};
}

void ApiDisplay::put(int line, int column, std::string_view bytes) {
  if (bytes.empty()) return;
  std::vector<CHAR_INFO> cells(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    cells[i].Char.UnicodeChar =
        static_cast<WCHAR>(cp437_code_point(static_cast<std::uint8_t>(bytes[i])));
    cells[i].Attributes = kAttribute;
  }
  const COORD start = at(line, column);
  // The right edge is inclusive: three bytes at column 5, with left_ 0, fill X 4 to 6.
  SMALL_RECT region{start.X, start.Y, static_cast<SHORT>(start.X + bytes.size() - 1), start.Y};
  ::WriteConsoleOutputW(output_, cells.data(), {static_cast<SHORT>(bytes.size()), 1}, {0, 0},
                        &region);
}

void ApiDisplay::clear_lines(int first, int last) {
  for (int line = first; line <= last; ++line) {
    DWORD done = 0;
    const auto width = static_cast<DWORD>(size_.width);
    ::FillConsoleOutputCharacterW(output_, L' ', width, at(line, 1), &done);
    ::FillConsoleOutputAttribute(output_, kAttribute, width, at(line, 1), &done);
  }
}

void ApiDisplay::scroll_up(int first, int last) {
  // A single line has nothing beneath it to move up, so it is only blanked.
  if (first >= last) {
    clear_lines(first, last);
    return;
  }
  const COORD top_left = at(first, 1);
  const COORD bottom_right = at(last, size_.width);
  // Also the clip rectangle, so cells outside these lines keep their contents.
  const SMALL_RECT lines{top_left.X, top_left.Y, bottom_right.X, bottom_right.Y};
  const SMALL_RECT below_first{top_left.X, static_cast<SHORT>(top_left.Y + 1), bottom_right.X,
                               bottom_right.Y};
  CHAR_INFO blank{};
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = kAttribute;
  // The lines below the first move up onto it; the last, left uncovered, is blanked.
  ::ScrollConsoleScreenBufferW(output_, &below_first, &lines, top_left, &blank);
}

void ApiDisplay::move_cursor(int line, int column) {
  ::SetConsoleCursorPosition(output_, at(line, column));
}

void ApiDisplay::set_cursor(bool visible, DWORD size) {
  const CONSOLE_CURSOR_INFO cursor{size, visible ? TRUE : FALSE};
  ::SetConsoleCursorInfo(output_, &cursor);
}

void ApiDisplay::show_cursor(CursorShape shape) {
  set_cursor(true, shape == CursorShape::half_block ? kHalfBlock : kUnderline);
}

void ApiDisplay::hide_cursor() {
  // The console accepts sizes from 1 to 100 only, so a hidden cursor needs one as well.
  set_cursor(false, kUnderline);
}

void ApiDisplay::bell() {
  DWORD done = 0;
  ::WriteConsoleW(output_, L"\a", 1, &done, nullptr);
}

void ApiDisplay::finish(int line, int column) {
  if (finished_) return;
  finished_ = true;
  clear_lines(size_.height, size_.height);
  move_cursor(line, column);
  ::SetConsoleCursorInfo(output_, &user_cursor_);
  modes_.restore();
}

}  // namespace veskar::platform
