// The terminal display's escape bytes and the code page 437 table, on any host.
#include "platform/terminal_display.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "platform/cp437.hpp"
#include "support/byte_sinks.hpp"
#include "support/emulated_terminal.hpp"
#include "support/recording_display.hpp"

namespace veskar::platform {
namespace {

constexpr std::string_view kStart = "\x1b[?2004l\x1b[?1036h\x1b[?7l\x1b[0m\x1b[?25l\x1b[1;24r";

TEST(TerminalDisplayTest, StartSequenceSetsModesAndRegion) {
  testing::RecordingOutput terminal;
  TerminalDisplay display(terminal, {80, 25}, false);
  EXPECT_EQ(terminal.take(), kStart);
  EXPECT_EQ(display.width(), 80);
  EXPECT_EQ(display.height(), 25);
}

// The bytes each short sequence of operations sends, after the start sequence.
struct EscapeCase {
  const char* name;
  bool linux_console;
  std::function<void(TerminalDisplay&)> operations;
  std::string bytes;
  friend void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }
};

class EscapeBytesTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeBytesTest, ExactBytes) {
  const EscapeCase& c = GetParam();
  testing::RecordingOutput terminal;
  TerminalDisplay display(terminal, {80, 25}, c.linux_console);
  terminal.take();
  c.operations(display);
  display.flush();
  EXPECT_EQ(terminal.take(), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, EscapeBytesTest,
    ::testing::Values(
        EscapeCase{"run_at_home", false, [](auto& d) { d.put(1, 1, "ab"); }, "ab"},
        EscapeCase{"next_line_by_cr_lf", false,
                   [](auto& d) {
                     d.put(1, 1, "ab");
                     d.put(2, 1, "c");
                   },
                   "ab\r\nc"},
        EscapeCase{"same_line_start_by_cr", false,
                   [](auto& d) {
                     d.put(1, 1, "ab");
                     d.put(1, 1, "c");
                   },
                   "ab\rc"},
        EscapeCase{"anywhere_by_cup", false, [](auto& d) { d.put(5, 10, "x"); }, "\x1b[5;10Hx"},
        EscapeCase{"glyphs_not_controls", false, [](auto& d) { d.put(1, 1, "\x01\x1b\xfe"); },
                   "\xe2\x98\xba\xe2\x86\x90\xe2\x96\xa0"},
        EscapeCase{"scroll_is_one_line_feed", false,
                   [](auto& d) {
                     d.put(24, 1, "z");
                     d.scroll_up(1, 24);
                     d.put(24, 1, "y");
                   },
                   "\x1b[24Hz\n\ry"},
        EscapeCase{"no_line_feed_move_on_last_window_line", false,
                   [](auto& d) {
                     d.put(24, 1, "z");
                     d.put(25, 1, "b");
                   },
                   "\x1b[24Hz\x1b[25Hb"},
        EscapeCase{"right_edge_forgets_column", false,
                   [](auto& d) {
                     d.put(3, 75, "123456");
                     d.put(3, 80, "x");
                   },
                   "\x1b[3;75H123456\x1b[3;80Hx"},
        EscapeCase{"clear_text_window", false, [](auto& d) { d.clear_lines(1, 24); },
                   "\x1b[24;80H\x1b[1J"},
        EscapeCase{"clear_bottom_line", false, [](auto& d) { d.clear_lines(25, 25); },
                   "\x1b[25H\x1b[J"},
        EscapeCase{"clear_middle_lines", false, [](auto& d) { d.clear_lines(3, 4); },
                   "\x1b[3H\x1b[2K\r\n\x1b[2K"},
        EscapeCase{"overwrite_cursor", false,
                   [](auto& d) {
                     d.move_cursor(3, 4);
                     d.show_cursor(CursorShape::underline);
                   },
                   "\x1b[3;4H\x1b[4 q\x1b[?25h"},
        EscapeCase{"insert_cursor_then_hide", false,
                   [](auto& d) {
                     d.show_cursor(CursorShape::half_block);
                     d.show_cursor(CursorShape::half_block);
                     d.hide_cursor();
                     d.hide_cursor();
                   },
                   "\x1b[2 q\x1b[?25h\x1b[?25l"},
        EscapeCase{"linux_console_shapes", true,
                   [](auto& d) {
                     d.show_cursor(CursorShape::underline);
                     d.show_cursor(CursorShape::half_block);
                   },
                   "\x1b[?2c\x1b[?25h\x1b[?4c"},
        EscapeCase{"visible_cursor_follows_at_flush", false,
                   [](auto& d) {
                     d.show_cursor(CursorShape::underline);
                     d.put(2, 1, "ab");
                     d.move_cursor(2, 3);
                   },
                   "\x1b[4 q\x1b[?25h\r\nab"},
        EscapeCase{"hidden_cursor_is_not_moved", false, [](auto& d) { d.move_cursor(9, 9); }, ""},
        EscapeCase{"bell", false, [](auto& d) { d.bell(); }, "\a"},
        EscapeCase{"finish_in_exit_order", false, [](auto& d) { d.finish(7, 3); },
                   "\x1b[r\x1b[0m\x1b[25H\x1b[2K\x1b[7;3H\x1b[0 q\x1b[?7h\x1b[?25h\x1b[?1036l"},
        EscapeCase{"finish_linux_console_once", true,
                   [](auto& d) {
                     d.finish(1, 1);
                     d.finish(1, 1);
                   },
                   "\x1b[r\x1b[0m\x1b[25H\x1b[2K\x1b[H\x1b[?0c\x1b[?7h\x1b[?25h\x1b[?1036l"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(TerminalDisplayTest, SmallTerminalRegionAndExitSequence) {
  testing::RecordingOutput terminal;
  TerminalDisplay display(terminal, {40, 3}, false);
  // Three lines of the text window in view, the bottom line not: the emergency exit makes a new
  // line below them rather than blank the last one, where the cursor's line is.
  EXPECT_EQ(terminal.take(), "\x1b[?2004l\x1b[?1036h\x1b[?7l\x1b[0m\x1b[?25l\x1b[1;3r");
  EXPECT_EQ(display.exit_sequence(), "\x1b[r\x1b[0m\x1b[3H\n\x1b[0 q\x1b[?7h\x1b[?25h\x1b[?1036l");
}

TEST(TerminalDisplayTest, ScreenIsAtLeastThePcsTakenAtTheStart) {
  struct Case {
    TerminalSize terminal;
    TerminalSize screen;
  };
  const Case cases[] = {{{80, 25}, {80, 25}}, {{80, 20}, {80, 25}},   {{60, 12}, {80, 25}},
                        {{40, 3}, {80, 25}},  {{100, 30}, {100, 30}}, {{100, 20}, {100, 25}},
                        {{60, 40}, {80, 40}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.terminal.width) + "x" + std::to_string(c.terminal.height));
    testing::EmulatedTerminal terminal(c.terminal.width, c.terminal.height);
    TerminalDisplay display(terminal, c.terminal, false);
    EXPECT_EQ((TerminalSize{display.width(), display.height()}), c.screen);
    terminal.resize(50, 10);
    display.refit();
    EXPECT_EQ((TerminalSize{display.width(), display.height()}), c.screen) << "after a resize";
  }
}

TEST(TerminalDisplayTest, CellBytesNeverReachTheTerminalAsControls) {
  testing::RecordingOutput terminal;
  TerminalDisplay display(terminal, {80, 25}, false);
  terminal.take();
  std::string expected;
  for (int first = 0; first < 256; first += 64) {
    std::string bytes;
    for (int byte = first; byte < first + 64; ++byte) bytes += static_cast<char>(byte);
    display.put(first / 64 + 1, 1, bytes);
    GlyphTable().append(expected, bytes);
  }
  display.flush();
  std::string sent = terminal.take();
  // Take out the three line changes, CR LF each; what is left is glyphs only.
  std::string glyphs;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (sent.compare(i, 2, "\r\n") == 0) {
      ++i;
      continue;
    }
    glyphs += sent[i];
  }
  EXPECT_EQ(glyphs, expected);
  for (const char c : glyphs) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << "control byte " << int{byte};
  }
}

// --- a terminal smaller than the screen ------------------------------------------------------

// The screen drawn on a terminal of some size: a recording display keeps the whole screen as the
// calls leave it, the emulated terminal what the user sees of it. The console's screen is
// played by hand: lines shown at its cursor, the text window scrolled below its last line.
class WindowTest : public ::testing::Test {
 protected:
  void start(int width, int height) {
    terminal_.emplace(width, height);
    display_.emplace(*terminal_, TerminalSize{width, height}, false);
    width_ = width;
    height_ = height;
  }

  void put(int line, int column, std::string_view bytes) {
    screen_.put(line, column, bytes);
    display_->put(line, column, bytes);
  }
  void scroll() {
    screen_.scroll_up(1, 24);
    display_->scroll_up(1, 24);
  }
  // The cursor shown at (line, column) and the output handed over, as before a wait for a key.
  void wait_at(int line, int column) {
    line_ = line;
    display_->move_cursor(line, column);
    display_->show_cursor(CursorShape::underline);
    display_->flush();
  }
  // A line shown at the cursor's line, and the new line after it.
  void show(const std::string& text) {
    put(line_, 1, text);
    if (line_ < 24) {
      ++line_;
    } else {
      scroll();
    }
    wait_at(line_, 1);
  }
  // What the screen does after a stop or a new size: the display set up again, every line drawn.
  void repaint(int line, int column) {
    display_->refit();
    for (int n = 1; n <= 25; ++n) display_->put(n, 1, screen_.row(n));
    wait_at(line, column);
  }

  // The terminal shows the screen from (top, left) on, as far as it reaches, and the cursor at
  // the screen's (line, column).
  void expect_window(int top, int left, int line, int column) {
    const int lines = std::min(height_, 25);
    const int columns = std::min(width_, 80);
    for (int n = 1; n <= lines; ++n) {
      SCOPED_TRACE("terminal line " + std::to_string(n));
      std::u32string want;
      for (const char c :
           screen_.row(top + n - 1)
               .substr(static_cast<std::size_t>(left - 1), static_cast<std::size_t>(columns))) {
        want += cp437_code_point(static_cast<std::uint8_t>(c));
      }
      EXPECT_EQ(terminal_->row(n).substr(0, static_cast<std::size_t>(columns)), want);
    }
    EXPECT_EQ(terminal_->cursor_line(), line - top + 1);
    EXPECT_EQ(terminal_->cursor_column(), column - left + 1);
  }

  static std::string numbered(int n) { return "line " + std::to_string(n) + " of the text"; }

  testing::RecordingDisplay screen_;
  std::optional<testing::EmulatedTerminal> terminal_;
  std::optional<TerminalDisplay> display_;
  int width_ = 80;
  int height_ = 25;
  int line_ = 1;
};

// Down the text window and on through its scrolls, the window ends on the cursor's line; once
// it is at the text window's foot a shown line costs what it costs on a whole screen: its
// glyphs, the line feed that scrolls, the return to column 1.
TEST_F(WindowTest, FollowsTheCursorThroughScrolls) {
  for (const int height : {20, 12}) {
    SCOPED_TRACE(height);
    screen_ = testing::RecordingDisplay();
    line_ = 1;
    start(80, height);
    wait_at(1, 1);
    for (int n = 1; n <= 40; ++n) {
      SCOPED_TRACE(n);
      terminal_->take();
      show(numbered(n));
      expect_window(std::max(1, line_ - height + 1), 1, line_, 1);
      if (n > 24) {
        EXPECT_EQ(terminal_->take(), numbered(n) + "\n\r");
      }
    }
  }
}

// Text shown between two waits goes on below the window unseen; the text window's first scroll
// takes the window down to its foot, drawing it once, and every line after it is in view at the
// cost of its glyphs and a line feed.
TEST_F(WindowTest, ScrollBeforeTheNextWaitTakesTheWindowDown) {
  start(80, 12);
  wait_at(1, 1);
  terminal_->take();
  for (int n = 1; n <= 30; ++n) {
    put(line_, 1, numbered(n));
    if (line_ < 24) {
      ++line_;
    } else {
      scroll();
    }
  }
  display_->move_cursor(24, 1);
  display_->flush();
  std::string want;
  for (int n = 1; n <= 12; ++n) want += (n > 1 ? "\r\n" : "") + numbered(n);
  want += "\x1b[H";
  for (int n = 13; n <= 24; ++n) want += (n > 13 ? "\r\n" : "") + numbered(n) + "\x1b[K";
  want += "\n";
  for (int n = 25; n <= 30; ++n) want += "\r" + numbered(n) + "\n";
  EXPECT_EQ(terminal_->take(), want + "\r");
  expect_window(13, 1, 24, 1);
}

TEST_F(WindowTest, MovesUpWithTheCursor) {
  start(80, 12);
  wait_at(1, 1);
  for (int n = 1; n <= 20; ++n) show(numbered(n));
  expect_window(10, 1, 21, 1);
  // One line up: the terminal scrolls the window down, and draws the line that comes in.
  terminal_->take();
  wait_at(20, 1);
  EXPECT_EQ(terminal_->take(), "\x1b[H\x1bM" + numbered(9) + "\x1b[K\x1b[12H");
  expect_window(9, 1, 20, 1);
  // Past the window's top, and to the top of the screen: the top lines.
  wait_at(3, 5);
  expect_window(1, 1, 3, 5);
  // Down past the window's foot by more than its height: drawn again whole.
  wait_at(24, 1);
  expect_window(13, 1, 24, 1);
}

// Lines scrolled that reach below the window: the terminal scrolls those in view, in a region
// of their own, and the line that comes up from below is drawn.
TEST_F(WindowTest, ScrollOfOtherLinesDrawsTheLineFromBelow) {
  start(80, 12);
  for (int n = 1; n <= 24; ++n) put(n, 1, numbered(n));
  wait_at(3, 1);
  terminal_->take();
  screen_.scroll_up(5, 20);
  display_->scroll_up(5, 20);
  display_->flush();
  EXPECT_EQ(terminal_->take(),
            "\x1b[5;12r\x1b[12H\n\x1b[1;12r\x1b[12H" + numbered(13) + "\x1b[K\x1b[3H");
  expect_window(1, 1, 3, 1);
}

// Sixty columns show the eighty around the cursor: the window moves when the cursor leaves it,
// half a window beyond, and never past the screen's edges.
TEST_F(WindowTest, ColumnsAroundTheCursor) {
  for (const int height : {25, 12}) {
    SCOPED_TRACE(height);
    screen_ = testing::RecordingDisplay();
    start(60, height);
    std::string all;
    for (int n = 0; n < 80; ++n) all += static_cast<char>(n < 40 ? 'A' + n % 26 : 0xB0 + n % 40);
    put(3, 1, all);
    wait_at(3, 10);
    expect_window(1, 1, 3, 10);
    struct Step {
      int column;
      int left;
    };
    for (const Step step : {Step{60, 1}, Step{61, 21}, Step{80, 21}, Step{21, 21}, Step{20, 1},
                            Step{45, 1}, Step{75, 21}}) {
      SCOPED_TRACE(step.column);
      wait_at(3, step.column);
      expect_window(1, step.left, 3, step.column);
    }
    // A run across the window's edge shows its part in view only.
    put(4, 1, all);
    put(5, 70, "xyz");
    wait_at(5, 73);
    expect_window(1, 21, 5, 73);
  }
}

// A terminal made smaller shows the window; made larger again, the whole screen; and a display
// started small shows what one made small does.
TEST_F(WindowTest, NewSizeRedraws) {
  start(80, 25);
  wait_at(1, 1);
  for (int n = 1; n <= 30; ++n) show(numbered(n));
  put(24, 1, "a question:");
  wait_at(24, 12);
  expect_window(1, 1, 24, 12);
  struct Size {
    int width;
    int height;
    int top;
    int left;
  };
  for (const Size size :
       {Size{80, 20, 5, 1}, Size{80, 12, 13, 1}, Size{60, 12, 13, 1}, Size{40, 30, 1, 1},
        Size{80, 25, 1, 1}, Size{100, 30, 1, 1}, Size{80, 12, 13, 1}, Size{80, 25, 1, 1}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    terminal_->resize(size.width, size.height);
    width_ = size.width;
    height_ = size.height;
    repaint(24, 12);
    expect_window(size.top, size.left, 24, 12);
  }
  // A display started at 80 by 12 and given the same calls shows the same.
  testing::EmulatedTerminal small(80, 12);
  TerminalDisplay started_small(small, {80, 12}, false);
  for (int n = 1; n <= 25; ++n) started_small.put(n, 1, screen_.row(n));
  terminal_->resize(80, 12);
  repaint(24, 12);
  started_small.move_cursor(24, 12);
  started_small.show_cursor(CursorShape::underline);
  started_small.flush();
  for (int n = 1; n <= 12; ++n) EXPECT_EQ(small.row(n), terminal_->row(n)) << n;
}

// The end leaves the terminal as the user had it, whatever its size: the cursor where the text
// ends, in view, the region the whole terminal, auto-wrap on, the cursor shown. The emergency
// exit, which knows no cursor, gives a line of its own below the text.
TEST_F(WindowTest, EndAtAnySize) {
  for (const int height : {25, 20, 12}) {
    SCOPED_TRACE(height);
    screen_ = testing::RecordingDisplay();
    line_ = 1;
    start(60, height);
    wait_at(1, 1);
    for (int n = 1; n <= 30; ++n) show(numbered(n) + std::string(50, '-') + "end");
    const std::u32string last_text = terminal_->row(std::min(height, 25) - 1);
    testing::EmulatedTerminal copy = *terminal_;
    copy.write(display_->exit_sequence());
    EXPECT_EQ(copy.cursor_line(), std::min(height, 25));
    EXPECT_EQ(copy.cursor_column(), 1);
    EXPECT_EQ(copy.region_bottom(), height);
    EXPECT_TRUE(copy.auto_wrap() && copy.cursor_visible());
    if (height < 25) {
      EXPECT_EQ(copy.row(height - 2), last_text) << "the text moved up for a new line";
    }
    display_->finish(24, 66);
    screen_.finish(24, 66);
    height_ = height;
    expect_window(std::max(1, 24 - height + 1), 21, 24, 66);
    EXPECT_EQ(terminal_->region_top(), 1);
    EXPECT_EQ(terminal_->region_bottom(), height);
    EXPECT_TRUE(terminal_->auto_wrap() && terminal_->cursor_visible());
  }
}

// Decodes one UTF-8 sequence of one to three bytes.
char32_t decode_utf8(std::string_view bytes) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  switch (bytes.size()) {
    case 1:
      return b(0) < 0x80 ? b(0) : 0xFFFD;
    case 2:
      return (b(0) & 0xE0) == 0xC0 && (b(1) & 0xC0) == 0x80 ? ((b(0) & 0x1Fu) << 6) | (b(1) & 0x3Fu)
                                                            : 0xFFFD;
    case 3:
      return (b(0) & 0xF0) == 0xE0 && (b(1) & 0xC0) == 0x80 && (b(2) & 0xC0) == 0x80
                 ? ((b(0) & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu)
                 : 0xFFFD;
    default:
      return 0xFFFD;
  }
}

TEST(Cp437Test, GlyphsOfKnownBytes) {
  struct Case {
    std::uint8_t byte;
    char32_t point;
  };
  const Case cases[] = {{0x00, 0x0020}, {0x01, 0x263A}, {0x07, 0x2022}, {0x0A, 0x25D9},
                        {0x0D, 0x266A}, {0x10, 0x25BA}, {0x11, 0x25C4}, {0x1B, 0x2190},
                        {0x1F, 0x25BC}, {0x20, 0x0020}, {0x41, 0x0041}, {0x7E, 0x007E},
                        {0x7F, 0x2302}, {0x80, 0x00C7}, {0x8A, 0x00E8}, {0x8D, 0x00EC},
                        {0x95, 0x00F2}, {0xB3, 0x2502}, {0xC4, 0x2500}, {0xDB, 0x2588},
                        {0xE1, 0x00DF}, {0xE3, 0x03C0}, {0xFE, 0x25A0}, {0xFF, 0x00A0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.byte});
    EXPECT_EQ(cp437_code_point(c.byte), c.point);
    EXPECT_EQ(decode_utf8(cp437_utf8(c.byte)), c.point);
  }
}

TEST(Cp437Test, EveryByteHasItsOwnPrintableGlyph) {
  std::set<char32_t> seen;
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const char32_t point = cp437_code_point(static_cast<std::uint8_t>(byte));
    EXPECT_EQ(decode_utf8(cp437_utf8(static_cast<std::uint8_t>(byte))), point);
    EXPECT_FALSE(point < 0x20 || (point >= 0x7F && point < 0xA0)) << "a control code point";
    // ASCII stands for itself.
    if (byte >= 0x20 && byte < 0x7F) {
      EXPECT_EQ(point, static_cast<char32_t>(byte));
    }
    if (byte != 0x00) {
      EXPECT_TRUE(seen.insert(point).second) << "glyph used twice";
    }
  }
}

// The whole code page as the PC draws it, one row of sixteen glyphs per high nibble, written as
// glyphs rather than code points: 00h is drawn as a blank, FFh as a no-break space. 20h-7Eh and
// 80h-FFh are IBM's code page 437 mapping; 00h-1Fh and 7Fh the glyphs of the PC's character set.
TEST(Cp437Test, EveryGlyphIsTheOneOfTheCodePageListing) {
  const std::string_view rows[16] = {
      " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼",       // 0x
      "►◄↕‼¶§▬↨↑↓→←∟↔▲▼",       // 1x
      " !\"#$%&'()*+,-./",      // 2x
      "0123456789:;<=>?",       // 3x
      "@ABCDEFGHIJKLMNO",       // 4x
      "PQRSTUVWXYZ[\\]^_",      // 5x
      "`abcdefghijklmno",       // 6x
      "pqrstuvwxyz{|}~⌂",       // 7x
      "ÇüéâäàåçêëèïîìÄÅ",       // 8x
      "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",       // 9x
      "áíóúñÑªº¿⌐¬½¼¡«»",       // Ax
      "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",       // Bx
      "└┴┬├─┼╞╟╚╔╩╦╠═╬╧",       // Cx
      "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",       // Dx
      "αßΓπΣσµτΦΘΩδ∞φε∩",       // Ex
      "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0",  // Fx
  };
  for (int high = 0; high < 16; ++high) {
    SCOPED_TRACE(high);
    std::string drawn;
    for (int low = 0; low < 16; ++low) {
      drawn += cp437_utf8(static_cast<std::uint8_t>(high * 16 + low));
    }
    EXPECT_EQ(drawn, rows[high]);
  }
}

}  // namespace
}  // namespace veskar::platform
