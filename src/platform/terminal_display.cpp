#include "platform/terminal_display.hpp"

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
    "\x1b[?25h"     // cursor shown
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

TerminalDisplay::TerminalDisplay(TerminalOutput& output, TerminalSize size, bool linux_console,
                                 const GlyphTable& glyphs)
    : output_(&output),
      width_(size.width),
      height_(size.height),
      linux_console_(linux_console),
      glyphs_(glyphs) {
  out_ += kStart;
  append_region(out_, 1, height_ - 1);  // homes the cursor, where line_ and column_ begin
  set_exit_bytes(exit_sequence());
  write_all();
}

TerminalDisplay::~TerminalDisplay() {
  write_all();
}

std::string TerminalDisplay::exit_sequence() const {
  std::string out = "\x1b[r\x1b[0m";
  append_cup(out, height_, 1);
  out += "\x1b[2K";
  out += linux_console_ ? "\x1b[?0c" : "\x1b[0 q";
  out += kUndoModes;
  return out;
}

// The cheapest bytes that take the terminal's cursor to (line, column). A line feed is used only
// where it cannot scroll: above the last line of the text window.
void TerminalDisplay::go_to(int line, int column) {
  if (line == line_ && column == column_) return;
  if (column == 1 && line == line_) {
    out_ += '\r';
  } else if (column == 1 && line == line_ + 1 && line_ < height_ - 1) {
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

void TerminalDisplay::put(int line, int column, std::string_view bytes) {
  if (bytes.empty()) return;
  go_to(line, column);
  glyphs_.append(out_, bytes);
  column_ = column + static_cast<int>(bytes.size());
  // With auto-wrap off a terminal leaves its cursor on the last column, but not every one does
  // the same: the next position is sent in full.
  if (column_ > width_) column_ = 0;
  if (out_.size() >= kWriteAt) write_all();
}

void TerminalDisplay::clear_lines(int first, int last) {
  if (first == 1 && last == height_) {
    go_to(1, 1);
    out_ += "\x1b[2J";
  } else if (first == 1) {
    go_to(last, width_);
    out_ += "\x1b[1J";  // from the top of the screen through the cursor
  } else if (last == height_) {
    go_to(first, 1);
    out_ += "\x1b[J";  // from the cursor to the end of the screen
  } else {
    for (int line = first; line <= last; ++line) {
      go_to(line, 1);
      out_ += "\x1b[2K";
    }
  }
}

void TerminalDisplay::scroll_up(int first, int last) {
  if (first == 1 && last == height_ - 1) {
    // A line feed on the region's last line scrolls the region; the column does not change.
    if (line_ != last) position(last, 1);
    out_ += '\n';
    return;
  }
  // Any other range: a region of its own for one line feed. Both region changes home the cursor.
  append_region(out_, first, last);
  position(last, 1);
  out_ += '\n';
  append_region(out_, 1, height_ - 1);
  line_ = 1;
  column_ = 1;
}

void TerminalDisplay::move_cursor(int line, int column) {
  wanted_line_ = line;
  wanted_column_ = column;
}

void TerminalDisplay::show_cursor(CursorShape shape) {
  go_to(wanted_line_, wanted_column_);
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
  // A hidden cursor may stay where the output left it; a shown one is where the user types.
  if (visible_ && !finished_) go_to(wanted_line_, wanted_column_);
  write_all();
}

void TerminalDisplay::finish(int line, int column) {
  if (finished_) return;
  finished_ = true;
  out_ += "\x1b[r\x1b[0m";  // region reset (homes), colours reset
  position(height_, 1);
  out_ += "\x1b[2K";
  position(line, column);
  out_ += linux_console_ ? "\x1b[?0c" : "\x1b[0 q";
  out_ += kUndoModes;
  visible_ = true;
  write_all();
  set_exit_bytes({});
  output_->restore();
}

void TerminalDisplay::resume() {
  if (finished_) return;
  out_ += kStart;
  append_region(out_, 1, height_ - 1);  // homes the cursor
  line_ = 1;
  column_ = 1;
  visible_ = false;  // the start sequence hides it
  shape_known_ = false;
  write_all();
}

void TerminalDisplay::write_all() {
  // A terminal that is gone takes no more: there is nothing left to show the rest on.
  if (!out_.empty()) written_ += output_->write(out_);
  out_.clear();
}

}  // namespace veskar::platform
