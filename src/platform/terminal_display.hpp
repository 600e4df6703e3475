// The display on a terminal: the PC text screen drawn with ECMA-48 sequences on the terminal's
// normal screen (not the alternate one), so what the program showed stays when it ends.
//
// Sequences used:
//   CSI ?2004l      bracketed paste off, in case a crashed program left it on
//   CSI ?1036h/l    xterm: Alt sends ESC before the key (metaSendsEscape), undone at the end
//   CSI ?7l/h       auto-wrap off while running: the screen model wraps, knowing pending wrap
//   CSI 1;(H-1) r   scroll region = the text window, so a scroll is one LF on line H-1 and the
//                   bottom line never moves; CSI r at the end (both home the cursor)
//   CSI 0m          attribute 07h in the terminal's default colours
//   CSI l;c H       cursor position; CR and CR LF where they reach the same place in fewer bytes
//   CSI 1J, CSI J, CSI 2K   erase above / below the cursor, erase one line
//   CSI ?25l/h      cursor hidden / shown
//   CSI 4 SP q, CSI 2 SP q, CSI 0 SP q   underline, block, the user's shape (DECSCUSR);
//   CSI ?2c, CSI ?4c, CSI ?0c            the same on the Linux console, which has no DECSCUSR
// Every cell byte is sent as its glyph in the terminal's character set (GlyphTable: by default
// the UTF-8 of its code page 437 glyph); the only control bytes the terminal receives are those
// above, CR, LF and the bell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp437.hpp"
#include "platform/display.hpp"

namespace veskar::platform {

// Where a terminal display's bytes go: a terminal device, a console that takes the same
// sequences, or the terminal widget of a page.
class TerminalOutput {
 public:
  virtual ~TerminalOutput() = default;
  // Hands the bytes to the terminal; returns how many it took, fewer than all once it has gone.
  virtual std::size_t write(std::string_view bytes) = 0;
  // The display has finished: the terminal gets its own modes back.
  virtual void restore() {}
};

class TerminalDisplay final : public Display {
 public:
  // Draws on `output`, a terminal of the given size, each cell as `glyphs` has it; writes the
  // start sequence at once. The output must outlive the display.
  TerminalDisplay(TerminalOutput& output, TerminalSize size, bool linux_console,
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
  void resume() override;

  // Every byte handed to the terminal so far.
  std::uint64_t bytes_written() const { return written_; }

  // The undo sequence when the final cursor position is not known: the cursor goes to the
  // start of the blanked bottom line. It is the exit bytes of the emergency restore until the
  // display has finished.
  std::string exit_sequence() const;

 private:
  void go_to(int line, int column);
  void position(int line, int column);
  void write_all();

  TerminalOutput* output_;
  int width_;
  int height_;
  bool linux_console_;
  GlyphTable glyphs_;
  std::string out_;
  std::uint64_t written_ = 0;
  int line_ = 1;    // where the terminal's cursor is
  int column_ = 1;  // 0: not known (after a run that reached the right edge)
  int wanted_line_ = 1;
  int wanted_column_ = 1;
  bool visible_ = false;
  bool shape_known_ = false;
  CursorShape shape_ = CursorShape::underline;
  bool finished_ = false;
};

}  // namespace veskar::platform
