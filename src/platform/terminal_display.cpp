#include "platform/terminal_display.hpp"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <string_view>

#include "platform/emergency_restore.hpp"

namespace veskar::platform {
namespace {

// Beyond this the buffer is written out before a flush asks for it: a long run of output
// between two waits for input never piles up without bound.
constexpr std::size_t kWriteAt = 64 * 1024;

constexpr std::string_view kStart =
    "\x1b[?2004l"  // bracketed paste off
    "\x1b[?1036h"  // Alt as ESC prefix (xterm)
    "\x1b[?7l"     // auto-wrap off
    "\x1b[0m"      // default colours
    "\x1b[?25l";   // cursor hidden
constexpr std::string_view kUndoModes =
    "\x1b[?7h"      // auto-wrap on
    "\x1b[?25h"     // cursor visible
    "\x1b[?1036l";  // Alt back to the terminal's choice

void append_number(std::string& out, int value) {
  out += std::to_string(value);
}

void append_cup(std::string& out, int line, int column) {
  out += "\x1b[";
  if (line != 1 || column != 1) append_number(out, line);
  if (column != 1) {
    out += ';';
    append_number(out, column);
  }
  out += 'H';
}

void append_region(std::string& out, int top, int bottom) {
  out += "\x1b[";
  append_number(out, top);
  out += ';';
  append_number(out, bottom);
  out += 'r';
}

}  // namespace

TerminalDisplay::TerminalDisplay(TerminalOutput& output, TerminalSize terminal, bool linux_console,
                                 const GlyphTable& glyphs)
    : output_(&output),
      width_(std::max(terminal.width, kPcScreen.width)),
      height_(std::max(terminal.height, kPcScreen.height)),
      linux_console_(linux_console),
      glyphs_(glyphs),
      cells_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), ' '),
      rows_(static_cast<std::size_t>(height_)) {
  std::iota(rows_.begin(), rows_.end(), 0);
  take_size(terminal);
  region_ = region_for(window_.top);
  out_ += kStart;
  set_region();  // homes the cursor, where line_ and column_ begin
  set_exit_bytes(exit_sequence());
  write_all();
}

TerminalDisplay::~TerminalDisplay() {
  write_all();
}

void TerminalDisplay::take_size(TerminalSize terminal) {
  view_width_ = std::clamp(terminal.width, 1, width_);
  view_height_ = std::clamp(terminal.height, 1, height_);
}

// The cursor's line is the window's last, unless the window would then reach above the screen;
// a column outside the window takes the window to the columns around it.
TerminalDisplay::Window TerminalDisplay::window_for(int line, int column) const {
  Window window = window_;
  window.top = std::max(1, line - view_height_ + 1);
  if (column < window.left || column >= window.left + view_width_) {
    window.left = column - view_width_ / 2;
  }
  window.left = std::clamp(window.left, 1, width_ - view_width_ + 1);
  return window;
}

// The window's lines that belong to the text window (line H is the bottom line, which never
// scrolls); a terminal takes a region of two lines at least.
int TerminalDisplay::region_for(int top) const {
  const int lines = std::min(view_height_, height_ - top);
  return lines >= 2 ? lines : 0;
}

void TerminalDisplay::set_region() {
  if (region_ != 0) {
    append_region(out_, 1, region_);
  } else {
    out_ += "\x1b[r";
  }
  line_ = 1;
  column_ = 1;
}

// The terminal line that shows a screen line; 0 when it is out of view.
int TerminalDisplay::terminal_line_of(int line) const {
  const int in_view = line - window_.top + 1;
  return in_view >= 1 && in_view <= view_height_ ? in_view : 0;
}

// The terminal lines that show screen lines first..last; top > bottom when none is in view.
TerminalDisplay::InView TerminalDisplay::terminal_lines_of(int first, int last) const {
  return {std::max(first, window_.top) - window_.top + 1,
          std::min(last, window_.top + view_height_ - 1) - window_.top + 1};
}

std::string_view TerminalDisplay::row(int line) const {
  return std::string_view(cells_).substr(
      static_cast<std::size_t>(rows_[static_cast<std::size_t>(line - 1)]) *
          static_cast<std::size_t>(width_),
      static_cast<std::size_t>(width_));
}

char* TerminalDisplay::row_data(int line) {
  return cells_.data() + static_cast<std::ptrdiff_t>(rows_[static_cast<std::size_t>(line - 1)]) *
                             static_cast<std::ptrdiff_t>(width_);
}

void TerminalDisplay::follow(int line, int column) {
  const Window window = window_for(line, column);
  if (window.top != window_.top || window.left != window_.left) move_window(window);
}

// A window that moves by fewer lines than it has, within the text window, is scrolled there by
// the terminal, and only the lines that come into view are drawn; any other move draws every line
// of the window again.
void TerminalDisplay::move_window(Window window) {
  const int shift = window.top - window_.top;
  const bool scrolls = window.left == window_.left && std::abs(shift) < view_height_ &&
                       region_ == view_height_ && region_for(window.top) == view_height_;
  window_ = window;
  if (scrolls) {
    if (shift > 0) {
      if (line_ != region_) position(region_, 1);
      out_.append(static_cast<std::size_t>(shift), '\n');
      for (int line = view_height_ - shift + 1; line <= view_height_; ++line) draw_row(line);
    } else {
      if (line_ != 1) position(1, 1);
      for (int n = 0; n < -shift; ++n) out_ += "\x1bM";
      for (int line = 1; line <= -shift; ++line) draw_row(line);
    }
  } else {
    const int region = region_for(window_.top);
    if (region != region_) {
      region_ = region;
      set_region();
    }
    for (int line = 1; line <= view_height_; ++line) draw_row(line);
  }
  set_exit_bytes(exit_sequence());
}

std::string TerminalDisplay::exit_sequence() const {
  std::string out = "\x1b[r\x1b[0m";
  if (const int bottom = terminal_line_of(height_); bottom != 0) {
    append_cup(out, bottom, 1);
    out += "\x1b[2K";
  } else {
    // The terminal's last line shows text the user may want: the lines move up for a blank one.
    append_cup(out, view_height_, 1);
    out += '\n';
  }
  out += linux_console_ ? "\x1b[?0c" : "\x1b[0 q";
  out += kUndoModes;
  return out;
}

// The cheapest bytes that take the terminal's cursor to (line, column). A line feed is used only
// where it cannot scroll: above the scroll region's last line.
void TerminalDisplay::go_to(int line, int column) {
  if (line == line_ && column == column_) return;
  const int last = region_ != 0 ? region_ : view_height_;
  if (column == 1 && line == line_) {
    out_ += '\r';
  } else if (column == 1 && line == line_ + 1 && line_ < last) {
    out_ += "\r\n";
  } else {
    append_cup(out_, line, column);
  }
  line_ = line;
  column_ = column;
}

void TerminalDisplay::position(int line, int column) {
  append_cup(out_, line, column);
  line_ = line;
  column_ = column;
}

// Cell bytes at a place of the terminal: the one place where they become the terminal's bytes.
void TerminalDisplay::draw(int line, int column, std::string_view bytes) {
  go_to(line, column);
  glyphs_.append(out_, bytes);
  column_ = column + static_cast<int>(bytes.size());
  // With auto-wrap off a terminal leaves its cursor on the last column, but not every one does
  // the same: the next position is sent in full.
  if (column_ > view_width_) column_ = 0;
}

// The cells of the screen line in view on a terminal line, drawn again up to its last one that is
// not blank, the rest erased.
void TerminalDisplay::draw_row(int line) {
  const std::string_view cells = row(window_.top + line - 1)
                                     .substr(static_cast<std::size_t>(window_.left - 1),
                                             static_cast<std::size_t>(view_width_));
  const std::size_t end = cells.find_last_not_of(' ') + 1;  // 0 for a blank line
  draw(line, 1, cells.substr(0, end));
  if (end < cells.size()) out_ += "\x1b[K";
}

void TerminalDisplay::put(int line, int column, std::string_view bytes) {
  if (bytes.empty() || line < 1 || line > height_ || column < 1 || column > width_) return;
  bytes = bytes.substr(0, static_cast<std::size_t>(width_ - column + 1));
  std::copy(bytes.begin(), bytes.end(), row_data(line) + column - 1);
  const int in_view = terminal_line_of(line);
  const int first = std::max(column, window_.left);
  const int last =
      std::min(column + static_cast<int>(bytes.size()), window_.left + view_width_) - 1;
  if (in_view != 0 && first <= last) {
    draw(in_view, first - window_.left + 1,
         bytes.substr(static_cast<std::size_t>(first - column),
                      static_cast<std::size_t>(last - first + 1)));
  }
  if (out_.size() >= kWriteAt) write_all();
}

void TerminalDisplay::clear_lines(int first, int last) {
  first = std::max(first, 1);
  last = std::min(last, height_);
  for (int line = first; line <= last; ++line) std::fill_n(row_data(line), width_, ' ');
  const auto [top, bottom] = terminal_lines_of(first, last);
  if (top > bottom) return;
  if (top == 1 && bottom == view_height_) {
    go_to(1, 1);
    out_ += "\x1b[2J";
  } else if (top == 1) {
    go_to(bottom, view_width_);
    out_ += "\x1b[1J";  // from the top of the screen through the cursor
  } else if (bottom == view_height_) {
    go_to(top, 1);
    out_ += "\x1b[J";  // from the cursor to the end of the screen
  } else {
    for (int line = top; line <= bottom; ++line) {
      go_to(line, 1);
      out_ += "\x1b[2K";
    }
  }
}

void TerminalDisplay::scroll_up(int first, int last) {
  first = std::max(first, 1);
  last = std::min(last, height_);
  if (first > last) return;
  // A scroll of the text window leaves the screen's cursor on its last line: a window above it
  // goes there first, as it would at the next flush, and the terminal scrolls with the screen.
  if (first == 1 && last == height_ - 1 && window_.top + view_height_ - 1 < last) {
    move_window({last - view_height_ + 1, window_.left});
  }
  std::rotate(rows_.begin() + first - 1, rows_.begin() + first, rows_.begin() + last);
  std::fill_n(row_data(last), width_, ' ');
  const auto [top, bottom] = terminal_lines_of(first, last);
  if (top > bottom) return;
  if (top == bottom) {
    draw_row(top);
    return;
  }
  if (top == 1 && bottom == region_) {
    // A line feed on the region's last line scrolls the region; the column does not change.
    if (line_ != bottom) position(bottom, 1);
    out_ += '\n';
  } else {
    // Any other lines: a region of their own for one line feed. Both region changes home the
    // cursor.
    append_region(out_, top, bottom);
    position(bottom, 1);
    out_ += '\n';
    set_region();
  }
  // The line that came up from below the window.
  if (window_.top + bottom - 1 < last) draw_row(bottom);
}

void TerminalDisplay::move_cursor(int line, int column) {
  wanted_line_ = std::clamp(line, 1, height_);
  wanted_column_ = std::clamp(column, 1, width_);
}

void TerminalDisplay::show_cursor(CursorShape shape) {
  follow(wanted_line_, wanted_column_);
  go_to(wanted_line_ - window_.top + 1, wanted_column_ - window_.left + 1);
  if (!shape_known_ || shape != shape_) {
    const bool insert = shape == CursorShape::half_block;
    if (linux_console_) {
      out_ += insert ? "\x1b[?4c" : "\x1b[?2c";  // lower half, underline
    } else {
      out_ += insert ? "\x1b[2 q" : "\x1b[4 q";  // steady block, steady underline
    }
    shape_ = shape;
    shape_known_ = true;
  }
  if (!visible_) out_ += "\x1b[?25h";
  visible_ = true;
}

void TerminalDisplay::hide_cursor() {
  if (visible_) out_ += "\x1b[?25l";
  visible_ = false;
}

void TerminalDisplay::bell() {
  out_ += '\a';
}

void TerminalDisplay::flush() {
  if (!finished_) {
    // The window is where the user reads, hidden cursor or not; a hidden cursor may stay where
    // the output left it, a visible one is where the user types.
    follow(wanted_line_, wanted_column_);
    if (visible_) go_to(wanted_line_ - window_.top + 1, wanted_column_ - window_.left + 1);
  }
  write_all();
}

void TerminalDisplay::finish(int line, int column) {
  if (finished_) return;
  finished_ = true;
  line = std::clamp(line, 1, height_);
  column = std::clamp(column, 1, width_);
  follow(line, column);
  out_ += "\x1b[r\x1b[0m";  // region reset (homes), colours reset
  if (const int bottom = terminal_line_of(height_); bottom != 0) {
    position(bottom, 1);
    out_ += "\x1b[2K";
  }
  position(line - window_.top + 1, column - window_.left + 1);
  out_ += linux_console_ ? "\x1b[?0c" : "\x1b[0 q";
  out_ += kUndoModes;
  visible_ = true;
  write_all();
  set_exit_bytes({});
  output_->restore();
}

void TerminalDisplay::refit() {
  if (finished_) return;
  if (const std::optional<TerminalSize> terminal = output_->size()) take_size(*terminal);
  // The window for the cursor at the terminal's size; the screen is drawn anew after this.
  window_ = window_for(wanted_line_, wanted_column_);
  region_ = region_for(window_.top);
  out_ += kStart;
  set_region();      // homes the cursor
  visible_ = false;  // the start sequence hides it
  shape_known_ = false;
  set_exit_bytes(exit_sequence());
  write_all();
}

void TerminalDisplay::write_all() {
  // A terminal that is gone takes no more: there is nothing left to show the rest on.
  if (!out_.empty()) written_ += output_->write(out_);
  out_.clear();
}

}  // namespace veskar::platform
