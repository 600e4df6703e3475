// The console's output side: the PC text screen model and the console state. Every byte that the
// program shows goes through here, onto the screen as the PC console writes it (a glyph in the
// cell under the cursor, a wrap at column W, a scroll of the text window, the control bytes of
// console/control_bytes.hpp) or, with output redirected, onto standard output; the display only
// draws what the model decided. Lines and columns count from 1; the text window is lines 1 to
// H-1, the bottom line H never scrolls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/redirected_output.hpp"
#include "platform/byte_sink.hpp"
#include "platform/display.hpp"

namespace veskar::console {

inline constexpr std::uint8_t kAttribute = 0x07;  // light grey on black, the only colour

struct Cell {
  std::uint8_t byte = ' ';
  std::uint8_t attribute = kAttribute;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct Redirection {
  bool input = false;   // standard input is not the console
  bool output = false;  // standard output is not the console
};

class Screen {
 public:
  // W and H come from the display. `out` is standard output, used when output is redirected.
  Screen(platform::Display& display, platform::ByteSink& out, Redirection redirection);

  int width() const { return width_; }
  int height() const { return height_; }
  Redirection redirection() const { return redirection_; }

  // --- the operations of the program ---
  void clear();
  void show_line(std::string_view text);
  void bell();
  // Prompts and messages, the control bytes acting as they do on the PC console. With output
  // redirected the bytes go to standard output instead (CR and LF as CR LF).
  void write_bytes(std::string_view text);
  // A new line on the screen, or CR LF on standard output when output is redirected.
  void new_line();
  // The new line after Enter ends an answer: on the screen, and also on standard output when
  // output is redirected.
  void answer_new_line();
  void toggle_function_key_line();
  bool function_key_line() const { return function_keys_; }

  // --- what the answer editor needs: every byte drawn as its glyph, always on the screen ---
  // One byte shown as its glyph, whatever it is: a pending wrap makes its new line first.
  void echo_glyph(std::uint8_t byte);
  // Places the cursor (leaves pending wrap); the caller keeps it inside the screen.
  void set_cursor(int line, int column);
  int line() const { return line_; }
  int column() const { return column_; }  // W + 1 in pending wrap
  bool pending_wrap() const { return column_ > width_; }
  // Counts every scroll of the text window since the start, so a caller that remembers a
  // screen position can follow it up.
  std::uint64_t scrolls() const { return scrolls_; }
  void show_cursor(platform::CursorShape shape);
  void hide_cursor();
  // Hands what was drawn, and what waits for standard output, to the system: before every wait
  // for input.
  void flush();
  // Draws every cell again, after the terminal lost what it showed (a stop and continue).
  void repaint();

  // --- the end of the program ---
  // The direct console output of the failure report and the closing wait: a teletype, CR to
  // column 1 and LF to the next line apart. Goes to standard output when it is redirected.
  void write_direct(std::string_view bytes);
  // Function-key line off, bottom line blank, cursor visible in the user's shape at the cursor.
  void finish();

  const Cell& cell(int line, int column) const;

 private:
  void put_byte(std::uint8_t byte);
  void put_run(std::string_view glyphs);
  void line_feed();
  void draw_bottom_line();
  void write_screen_byte(std::uint8_t byte);
  void scroll_window();
  void blank_lines(int first, int last);
  void flush_run();
  void join_run();
  std::string bottom_line_text() const;
  Cell& cell_at(int line, int column);

  platform::Display& display_;
  Redirection redirection_;
  RedirectedOutput redirected_;  // where shown text goes instead of the screen
  int width_;
  int height_;
  std::vector<Cell> cells_;
  int line_ = 1;
  int column_ = 1;
  bool function_keys_ = false;
  std::uint64_t scrolls_ = 0;
  std::optional<platform::CursorShape> cursor_shape_;  // while a question shows the cursor
  // Glyphs written but not yet handed to the display: one run on one line.
  std::string run_;
  int run_line_ = 1;
  int run_column_ = 1;
};

}  // namespace veskar::console
