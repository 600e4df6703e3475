#include "console/screen.hpp"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace veskar::console {
namespace {

constexpr std::uint8_t kBell = 0x07;
constexpr std::uint8_t kTab = 0x09;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kHome = 0x0B;
constexpr std::uint8_t kFormFeed = 0x0C;
constexpr std::uint8_t kReturn = 0x0D;
constexpr std::uint8_t kRight = 0x1C;
constexpr std::uint8_t kLeft = 0x1D;
constexpr std::uint8_t kUp = 0x1E;
constexpr std::uint8_t kDown = 0x1F;

constexpr int kTabWidth = 8;
constexpr int kFieldWidth = 8;  // one function-key field
constexpr std::string_view kLineEnd = "\r\n";

// A tab stop is a column one more than a multiple of eight: 1, 9, 17, ...
bool at_tab_stop(int column) {
  return (column - 1) % kTabWidth == 0;
}

// The bytes that the table of control bytes gives an effect of their own; every other byte is
// shown as its glyph.
bool acts(std::uint8_t byte) {
  switch (byte) {
    case kBell:
    case kTab:
    case kLineFeed:
    case kHome:
    case kFormFeed:
    case kReturn:
    case kRight:
    case kLeft:
    case kUp:
    case kDown:
      return true;
    default:
      return false;
  }
}

// How many bytes at the start of `bytes` are glyphs only. Every byte that acts lies below the
// blank, so eight bytes at a time are passed over while none of them does: a byte below 0x20 is
// one whose top three bits are clear.
std::size_t glyph_run(std::string_view bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  std::size_t glyphs = 0;
  for (; glyphs + sizeof(std::uint64_t) <= bytes.size(); glyphs += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + glyphs, sizeof word);
    const std::uint64_t top = word & (kOnes * 0xE0);
    if (((top - kOnes) & ~top & (kOnes * 0x80)) != 0) break;  // a byte with top bits clear
  }
  while (glyphs < bytes.size() && !acts(static_cast<std::uint8_t>(bytes[glyphs]))) ++glyphs;
  return glyphs;
}

}  // namespace

Screen::Screen(platform::Display& display, platform::ByteSink& out, Redirection redirection)
    : display_(display),
      out_(out),
      redirection_(redirection),
      width_(display.width()),
      height_(display.height()),
      cells_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {
  // Every display gives a text window of two lines at least beside the bottom line (a terminal
  // ignores a scroll region whose top is not above its bottom).
  assert(width_ >= 1 && height_ >= 3);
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

// Rule 1 for glyphs that all fit on the rest of the line, outside pending wrap: the same
// result as byte by byte, in one piece.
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

// Step 2 of the writing rules. Line H lies outside the text window; the cursor gets there only
// by an explicit placement, and a new line leaves it there.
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

// The writing rules for one byte on the screen (the cursor is in the model, the display follows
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

// The output column of redirected standard output moves as the screen's cursor column would;
// the bytes themselves go out unchanged, CR and LF as CR LF. A run of glyphs goes out in one
// piece and moves the column a step per byte.
void Screen::write_out(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t glyphs = glyph_run(bytes);
    if (glyphs > 0) {
      out_.write(bytes.substr(0, glyphs));
      advance_output_column(glyphs);
      bytes.remove_prefix(glyphs);
      continue;
    }
    const auto byte = static_cast<std::uint8_t>(bytes.front());
    bytes.remove_prefix(1);
    if (byte == kReturn || byte == kLineFeed) {
      out_.write(kLineEnd);
      output_column_ = 1;
      continue;
    }
    out_.write(std::string_view(reinterpret_cast<const char*>(&byte), 1));
    const int visible = std::min(output_column_, width_);
    switch (byte) {
      case kTab:
        do {
          advance_output_column(1);
        } while (!at_tab_stop(output_column_) && output_column_ <= width_);
        break;
      case kHome:
      case kFormFeed:
        output_column_ = 1;
        break;
      case kRight:
        output_column_ = visible < width_ ? visible + 1 : 1;
        break;
      case kLeft:
        output_column_ = visible > 1 ? visible - 1 : 1;
        break;
      default:  // the bell, up and down leave the column
        break;
    }
  }
}

// A glyph at column W + 1 (pending wrap) lands in column 1 of the next line and leaves the
// column at 2.
void Screen::advance_output_column(std::size_t glyphs) {
  while (glyphs > 0) {
    if (output_column_ > width_) {
      output_column_ = 2;
      --glyphs;
      continue;
    }
    const std::size_t step =
        std::min(glyphs, static_cast<std::size_t>(width_ + 1 - output_column_));
    output_column_ += static_cast<int>(step);
    glyphs -= step;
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
  const bool redirected = redirection_.output;
  const int column = redirected ? output_column_ : column_;
  const int room = column > width_ ? 0 : width_ - column + 1;
  if (column != 1 && static_cast<int>(text.size()) > room) new_line();
  write_bytes(text);
  new_line();
}

void Screen::bell() {
  if (redirection_.output) {
    out_.write("\x07");
    return;
  }
  flush_run();
  display_.bell();
}

void Screen::write_bytes(std::string_view text) {
  if (redirection_.output) {
    write_out(text);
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
    write_out("\r");
    return;
  }
  line_feed();
}

void Screen::answer_new_line() {
  if (redirection_.output) write_out("\r");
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
  display_.resume();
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
  out_.flush();
}

// --- the end of the program ----------------------------------------------------------------

void Screen::write_direct(std::string_view bytes) {
  if (redirection_.output) {
    out_.write(bytes);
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
  out_.flush();
  display_.finish(line_, std::min(column_, width_));
}

}  // namespace veskar::console
