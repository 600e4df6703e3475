#include "console/screen.hpp"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "console/control_bytes.hpp"

namespace veskar::console {
namespace {

constexpr int kFieldWidth = 8;  // one function-key field

}  // namespace

Screen::Screen(platform::Display& display, platform::ByteSink& out, Redirection redirection)
    : display_(display),
      redirection_(redirection),
      redirected_(out, display.width()),
      width_(display.width()),
      height_(display.height()),
      cells_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {
  // Every display gives a text window of two lines at least beside the bottom line.
  assert(width_ >= 1 && height_ >= platform::kLeastHeight);
}

const Cell& Screen::cell(int line, int column) const {
  assert(line >= 1 && line <= height_ && column >= 1 && column <= width_);
  return cells_[static_cast<std::size_t>(line - 1) * static_cast<std::size_t>(width_) +
                static_cast<std::size_t>(column - 1)];
}

Cell& Screen::cell_at(int line, int column) {
  return const_cast<Cell&>(static_cast<const Screen&>(*this).cell(line, column));
}

// --- drawing -------------------------------------------------------------------------------

// Bytes written one after the other on one line are handed to the display as one run, so a
// shown line reaches the terminal as one piece.
void Screen::flush_run() {
  if (run_.empty()) return;
  display_.put(run_line_, run_column_, run_);
  run_.clear();
}

// Glyphs at the cursor continue the waiting run when they follow it on its line; otherwise the
// run goes to the display and a new one begins at the cursor.
void Screen::join_run() {
  if (!run_.empty() &&
      (run_line_ != line_ || run_column_ + static_cast<int>(run_.size()) != column_)) {
    flush_run();
  }
  if (run_.empty()) {
    run_line_ = line_;
    run_column_ = column_;
  }
}

void Screen::put_byte(std::uint8_t byte) {
  if (pending_wrap()) line_feed();
  cell_at(line_, column_) = Cell{byte, kAttribute};
  join_run();
  run_ += static_cast<char>(byte);
  ++column_;
}

// Glyphs that all fit on the rest of the line, outside pending wrap: the same result as byte by
// byte, in one piece.
void Screen::put_run(std::string_view glyphs) {
  assert(!pending_wrap() && column_ - 1 + static_cast<int>(glyphs.size()) <= width_);
  join_run();
  Cell* cell = &cell_at(line_, column_);
  for (const char c : glyphs) *cell++ = Cell{static_cast<std::uint8_t>(c), kAttribute};
  run_ += glyphs;
  column_ += static_cast<int>(glyphs.size());
}

void Screen::blank_lines(int first, int last) {
  std::fill(cells_.begin() + static_cast<std::ptrdiff_t>(first - 1) * width_,
            cells_.begin() + static_cast<std::ptrdiff_t>(last) * width_, Cell{});
}

// The new line: column 1 of the next line, or a scroll when the cursor is on the text window's
// last line. Line H lies outside the text window; the cursor gets there only by an explicit
// placement, and a new line leaves it there.
void Screen::line_feed() {
  flush_run();
  column_ = 1;
  const int last = height_ - 1;
  if (line_ < last) {
    ++line_;
  } else if (line_ == last) {
    scroll_window();
  }
}

void Screen::scroll_window() {
  flush_run();
  const int last = height_ - 1;
  std::copy(cells_.begin() + width_, cells_.begin() + static_cast<std::ptrdiff_t>(last) * width_,
            cells_.begin());
  blank_lines(last, last);
  display_.scroll_up(1, last);
  ++scrolls_;
}

std::string Screen::bottom_line_text() const {
  std::string text(static_cast<std::size_t>(width_), ' ');
  if (!function_keys_) return text;
  for (int field = 1; field <= width_ / kFieldWidth; ++field) {
    const std::string number = std::to_string(field).substr(0, kFieldWidth);
    text.replace(static_cast<std::size_t>((field - 1) * kFieldWidth), number.size(), number);
  }
  return text;
}

void Screen::draw_bottom_line() {
  flush_run();
  const std::string text = bottom_line_text();
  for (int column = 1; column <= width_; ++column) {
    cell_at(height_, column) =
        Cell{static_cast<std::uint8_t>(text[static_cast<std::size_t>(column - 1)]), kAttribute};
  }
  if (function_keys_) {
    display_.put(height_, 1, text);
  } else {
    display_.clear_lines(height_, height_);
  }
}

// One byte on the screen, a control byte acting (the cursor is in the model, the display follows
// at the next flush).
void Screen::write_screen_byte(std::uint8_t byte) {
  const int visible = std::min(column_, width_);
  switch (byte) {
    case kBell:
      flush_run();
      display_.bell();
      return;
    case kTab:
      // Pending wrap counts as a stop too: on a width that is no multiple of eight the blanks
      // would otherwise run on into the next line.
      do {
        put_byte(' ');
      } while (!at_tab_stop(column_) && !pending_wrap());
      return;
    case kLineFeed:
    case kReturn:
      line_feed();
      return;
    case kHome:
      flush_run();
      line_ = 1;
      column_ = 1;
      return;
    case kFormFeed:
      clear();
      return;
    case kRight:
      flush_run();
      if (visible < width_) {
        column_ = visible + 1;
      } else if (line_ < height_ - 1) {
        ++line_;
        column_ = 1;
      } else {
        column_ = width_;
      }
      return;
    case kLeft:
      flush_run();
      if (visible > 1) {
        column_ = visible - 1;
      } else if (line_ > 1) {
        --line_;
        column_ = width_;
      } else {
        column_ = 1;
      }
      return;
    case kUp:
      flush_run();
      column_ = visible;
      if (line_ > 1) --line_;
      return;
    case kDown:
      flush_run();
      column_ = visible;
      if (line_ < height_ - 1) ++line_;
      return;
    default:
      put_byte(byte);
      return;
  }
}

// --- the operations of the program ---------------------------------------------------------

void Screen::clear() {
  flush_run();
  blank_lines(1, height_ - 1);
  display_.clear_lines(1, height_ - 1);
  draw_bottom_line();
  line_ = 1;
  column_ = 1;
}

void Screen::show_line(std::string_view text) {
  const int column = redirection_.output ? redirected_.column() : column_;
  const int room = column > width_ ? 0 : width_ - column + 1;
  if (column != 1 && static_cast<int>(text.size()) > room) new_line();
  write_bytes(text);
  new_line();
}

void Screen::bell() {
  if (redirection_.output) {
    redirected_.bell();
    return;
  }
  flush_run();
  display_.bell();
}

void Screen::write_bytes(std::string_view text) {
  if (redirection_.output) {
    redirected_.write(text);
    return;
  }
  for (std::size_t i = 0; i < text.size();) {
    // A stretch of glyphs that fits on the rest of the line goes into the cells in one piece;
    // the result is the same as byte by byte.
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (acts(byte) || pending_wrap()) {
      write_screen_byte(byte);
      ++i;
      continue;
    }
    const std::size_t room = static_cast<std::size_t>(width_ - column_ + 1);
    std::size_t end = i;
    while (end < text.size() && end - i < room && !acts(static_cast<std::uint8_t>(text[end]))) {
      ++end;
    }
    put_run(text.substr(i, end - i));
    i = end;
  }
  flush_run();
}

void Screen::new_line() {
  if (redirection_.output) {
    redirected_.new_line();
    return;
  }
  line_feed();
}

void Screen::answer_new_line() {
  if (redirection_.output) redirected_.new_line();
  line_feed();
}

void Screen::toggle_function_key_line() {
  function_keys_ = !function_keys_;
  draw_bottom_line();
}

void Screen::echo_glyph(std::uint8_t byte) {
  put_byte(byte);
  flush_run();
}

void Screen::set_cursor(int line, int column) {
  flush_run();
  line_ = std::clamp(line, 1, height_);
  column_ = std::clamp(column, 1, width_);
}

void Screen::show_cursor(platform::CursorShape shape) {
  flush_run();
  display_.move_cursor(line_, std::min(column_, width_));
  display_.show_cursor(shape);
  cursor_shape_ = shape;
}

void Screen::hide_cursor() {
  flush_run();
  display_.hide_cursor();
  cursor_shape_.reset();
}

void Screen::repaint() {
  flush_run();
  display_.refit();
  for (int line = 1; line <= height_; ++line) {
    std::string row;
    row.reserve(static_cast<std::size_t>(width_));
    for (int column = 1; column <= width_; ++column) {
      row += static_cast<char>(cell(line, column).byte);
    }
    display_.put(line, 1, row);
  }
  display_.move_cursor(line_, std::min(column_, width_));
  if (cursor_shape_) display_.show_cursor(*cursor_shape_);
  flush();
}

void Screen::flush() {
  flush_run();
  display_.move_cursor(line_, std::min(column_, width_));
  display_.flush();
  redirected_.flush();
}

// --- the end of the program ----------------------------------------------------------------

void Screen::write_direct(std::string_view bytes) {
  if (redirection_.output) {
    redirected_.write_direct(bytes);
    return;
  }
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == kReturn) {
      flush_run();
      column_ = 1;
    } else if (byte == kLineFeed) {
      // A teletype line feed keeps the column.
      const int column = column_;
      line_feed();
      column_ = column;
    } else {
      put_byte(byte);
    }
  }
  flush_run();
}

void Screen::finish() {
  flush_run();
  function_keys_ = false;
  draw_bottom_line();
  redirected_.flush();
  display_.finish(line_, std::min(column_, width_));
}

}  // namespace veskar::console
