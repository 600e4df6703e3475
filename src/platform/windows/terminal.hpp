// A Windows console as the program's screen and keyboard: its modes, saved at start and put back
// on every way out, and its display, drawn with the terminal sequences where the console takes
// them (Windows 10 on) and through the console's own calls where it does not.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/display.hpp"
#include "platform/terminal_display.hpp"
#include "platform/windows/win32.hpp"

namespace veskar::platform {

// The size of the console's window in cells, 80 by 25 where it tells none; at least 3 lines.
TerminalSize console_size(HANDLE output);

// The console's modes for the program: on its input (when the keys come from it) no line
// editing, no echo, no Ctrl+C processing, window size events on; on its output the terminal
// sequences where the console takes them, no wrap at the end of a line. Only one is in the
// program's modes at a time; restore() puts back what was saved, once, and so does every way out
// that skips it (an escaping exception, exit(), a fault, a closed window).
class ConsoleModes {
 public:
  // `input` may be null: the keys come from elsewhere and its modes stay.
  ConsoleModes(HANDLE input, HANDLE output);
  ~ConsoleModes();
  ConsoleModes(const ConsoleModes&) = delete;
  ConsoleModes& operator=(const ConsoleModes&) = delete;

  // The output takes the terminal sequences.
  bool sequences() const { return sequences_; }
  // Bytes (UTF-8) written to the console before its modes are put back on a way out that comes
  // before the display's own finish; at most 255 characters are kept.
  void set_exit_bytes(std::string_view bytes);
  void restore() noexcept;

 private:
  bool sequences_ = false;
};

// A terminal display's output on a console that takes the terminal sequences: its UTF-8 written
// as the console's UTF-16, whatever the console's code page.
class ConsoleOutput final : public TerminalOutput {
 public:
  ConsoleOutput(HANDLE output, ConsoleModes& modes) : output_(output), modes_(modes) {}

  std::size_t write(std::string_view bytes) override;
  void set_exit_bytes(std::string_view bytes) override { modes_.set_exit_bytes(bytes); }
  void restore() override { modes_.restore(); }

 private:
  HANDLE output_;
  ConsoleModes& modes_;
};

// The display through the console's calls, for a console without the terminal sequences: the
// cells of the console's window written with their glyphs, the cursor's size for its shape.
class ConsoleApiDisplay final : public Display {
 public:
  ConsoleApiDisplay(HANDLE output, ConsoleModes& modes);

  int width() const override { return size_.width; }
  int height() const override { return size_.height; }
  void put(int line, int column, std::string_view bytes) override;
  void clear_lines(int first, int last) override;
  void scroll_up(int first, int last) override;
  void move_cursor(int line, int column) override;
  void show_cursor(CursorShape shape) override;
  void hide_cursor() override;
  void bell() override;
  void flush() override {}
  void finish(int line, int column) override;

 private:
  COORD at(int line, int column) const;
  void set_cursor(bool visible, DWORD size);

  HANDLE output_;
  ConsoleModes& modes_;
  TerminalSize size_;
  SHORT left_ = 0;  // the window's place in the console's buffer
  SHORT top_ = 0;
  CONSOLE_CURSOR_INFO user_cursor_{};
  bool finished_ = false;
};

}  // namespace veskar::platform
