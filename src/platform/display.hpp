// The display: a grid of PC text cells on whatever shows them. The screen model of the console
// decides what goes where; a display only draws it. Lines and columns count from 1.
#pragma once

#include <string_view>

namespace veskar::platform {

// The size of a text screen in cells.
struct TerminalSize {
  int width;
  int height;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// The PC's text screen: the size of a display that has none of its own to tell (a terminal that
// reports none, the memory display, the page's widget, which web/page.js makes this size), and
// the least that a terminal display gives the console, whatever the terminal's size.
inline constexpr TerminalSize kPcScreen{80, 25};

// The fewest lines a display has: the text window needs two lines beside the bottom line, or a
// terminal ignores its scroll region.
inline constexpr int kLeastHeight = 3;

// The size a host reports for its terminal, as the program takes it: the PC's screen where the
// host reports none (a width or a height of 0), and at least kLeastHeight lines.
constexpr TerminalSize usable_size(TerminalSize reported) {
  if (reported.width <= 0 || reported.height <= 0) return kPcScreen;
  return {reported.width, reported.height < kLeastHeight ? kLeastHeight : reported.height};
}

enum class CursorShape {
  underline,   // overwrite mode: scan line 7 alone
  half_block,  // insert mode: scan lines 4 to 7
};

class Display {
 public:
  virtual ~Display() = default;

  virtual int width() const = 0;
  virtual int height() const = 0;

  // Draws code page 437 bytes, attribute 07h, from (line, column) to the right on one line; the
  // caller never passes the right edge.
  virtual void put(int line, int column, std::string_view bytes) = 0;
  // Blanks lines first..last (attribute 07h).
  virtual void clear_lines(int first, int last) = 0;
  // Scrolls lines first..last up by one; the last becomes blank.
  virtual void scroll_up(int first, int last) = 0;
  virtual void move_cursor(int line, int column) = 0;
  virtual void show_cursor(CursorShape shape) = 0;
  virtual void hide_cursor() = 0;
  virtual void bell() = 0;
  // Hands everything drawn so far to the terminal; called before every wait for input.
  virtual void flush() = 0;
  // The end of the program: the cursor visible in the user's shape at (line, column), every
  // terminal mode the program set undone.
  virtual void finish(int line, int column) = 0;
  // The program was stopped (job control) and has been continued: whatever it set on the
  // terminal may be gone, so the display sets it up again before the screen is drawn anew.
  virtual void refit() {}
};

}  // namespace veskar::platform
