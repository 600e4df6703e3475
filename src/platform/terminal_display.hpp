// The display on a terminal: the PC text screen drawn with ECMA-48 sequences on the terminal's
// normal screen (not the alternate one), so what the program showed stays when it ends.
//
// The screen is never smaller than the PC's 80 by 25; a terminal that is larger at the start
// gives its own size, which then stays. A terminal with fewer lines than the screen shows a
// window onto it: the cursor's line and as many lines above it as fit (the top lines while the
// cursor is near the top). One with fewer columns shows the columns around the cursor, the window
// moving when the cursor leaves it. The display keeps every cell of the screen, so it can draw the
// lines that come into view, and it never writes outside the window: the terminal neither wraps
// nor scrolls what the user had above. So a terminal that starts small and one made small while
// the program runs look the same, and one made large again shows the whole screen.
//
// Sequences used:
//   CSI ?2004l      bracketed paste off, in case a crashed program left it on
//   CSI ?1036h/l    xterm: Alt sends ESC before the key (metaSendsEscape), undone at the end
//   CSI ?7l/h       auto-wrap off while running: the screen model wraps, knowing pending wrap
//   CSI 1;b r       scroll region = the lines of the text window in view (1;(H-1) when the whole
//                   screen fits), so a scroll is one LF on line b and the bottom line never
//                   moves; CSI t;b r for one LF on other lines; CSI r at the end and where fewer
//                   than two lines of the text window are in view (all of them home the cursor)
//   ESC M           reverse index on the region's first line: the window moves up a line
//   CSI 0m          attribute 07h in the terminal's default colours
//   CSI l;c H       cursor position; CR and CR LF where they reach the same place in fewer bytes
//   CSI 1J, CSI J, CSI 2K   erase above / below the cursor, erase one line
//   CSI K           erase to the end of the line, after the cells of a line drawn again
//   CSI ?25l/h      cursor hidden / visible
//   CSI 4 SP q, CSI 2 SP q, CSI 0 SP q   underline, block, the user's shape (DECSCUSR);
//   CSI ?2c, CSI ?4c, CSI ?0c            the same on the Linux console, which has no DECSCUSR
// Every cell byte is sent as its glyph in the terminal's character set (GlyphTable: by default
// the UTF-8 of its code page 437 glyph); the only control bytes the terminal receives are those
// above, CR, LF and the bell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.hpp"
#include "platform/display.hpp"

namespace veskar::platform {

// Where a terminal display's bytes go: a terminal device, a console that takes the same
// sequences, or the terminal widget of a page.
class TerminalOutput {
 public:
  virtual ~TerminalOutput() = default;
  // Hands the bytes to the terminal; returns how many it took, fewer than all once it has gone,
  // or when a request to end stopped the write (signals.hpp): a terminal that does not drain
  // must not keep the program from its end, which the next safe point then begins.
  virtual std::size_t write(std::string_view bytes) = 0;
  // The display has finished: the terminal gets its own modes back.
  virtual void restore() {}
  // The terminal's size as it is now, asked whenever the display sets the terminal up again
  // (after a stop, or a new size); nothing where it cannot change, and the display keeps the
  // size it has.
  virtual std::optional<TerminalSize> size() const { return std::nullopt; }
};

class TerminalDisplay final : public Display {
 public:
  // Draws on `output`, a terminal of the given size, a screen of at least the PC's size, each
  // cell as `glyphs` has it; writes the start sequence at once. The output must outlive the
  // display.
  TerminalDisplay(TerminalOutput& output, TerminalSize terminal, bool linux_console,
                  const GlyphTable& glyphs = {});
  ~TerminalDisplay() override;
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  int width() const override { return width_; }
  int height() const override { return height_; }
  void put(int line, int column, std::string_view bytes) override;
  void clear_lines(int first, int last) override;
  void scroll_up(int first, int last) override;
  void move_cursor(int line, int column) override;
  void show_cursor(CursorShape shape) override;
  void hide_cursor() override;
  void bell() override;
  void flush() override;
  void finish(int line, int column) override;
  // Also takes the terminal's size anew from the output.
  void refit() override;

  // Every byte handed to the terminal so far.
  std::uint64_t bytes_written() const { return written_; }

  // The undo sequence when the final cursor position is not known: the cursor goes to the
  // start of the blanked bottom line, or, when the bottom line is out of view, to a new line
  // below what the terminal shows. It is the exit bytes of the emergency restore until the
  // display has finished.
  std::string exit_sequence() const;

 private:
  struct Window {
    int top;
    int left;
  };
  struct InView {
    int top;
    int bottom;
  };

  void take_size(TerminalSize terminal);
  Window window_for(int line, int column) const;
  int region_for(int top) const;
  void follow(int line, int column);
  void move_window(Window window);
  void set_region();
  int terminal_line_of(int line) const;
  InView terminal_lines_of(int first, int last) const;
  std::string_view row(int line) const;
  char* row_data(int line);
  void draw(int line, int column, std::string_view bytes);
  void draw_row(int line);
  void go_to(int line, int column);
  void position(int line, int column);
  void write_all();

  TerminalOutput* output_;
  int width_;  // the screen, fixed at the start
  int height_;
  bool linux_console_;
  GlyphTable glyphs_;
  // Every cell byte of the screen: a row of width_ bytes for each line, found through rows_ (the
  // row of line n is rows_[n - 1]), so a scroll moves no cells.
  std::string cells_;
  std::vector<int> rows_;
  // What the terminal shows: the window's size, and the screen cell at its top left. Terminal
  // lines and columns count from the window's top left.
  int view_width_ = 0;
  int view_height_ = 0;
  Window window_{1, 1};
  int region_ = 0;  // the scroll region's last line (it starts at 1); 0: none, the whole terminal
  std::string out_;
  std::uint64_t written_ = 0;
  int line_ = 1;         // where the terminal's cursor is
  int column_ = 1;       // 0: not known (after a run that reached the right edge)
  int wanted_line_ = 1;  // where the screen's cursor is
  int wanted_column_ = 1;
  bool visible_ = false;
  bool shape_known_ = false;
  CursorShape shape_ = CursorShape::underline;
  bool finished_ = false;
};

}  // namespace veskar::platform
