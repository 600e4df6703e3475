// The terminal display's escape bytes and the code page 437 table, on any host.
#include "platform/terminal_display.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "platform/cp437.hpp"
#include "support/byte_sinks.hpp"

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

TEST(TerminalDisplayTest, SmallScreenRegionAndExitSequence) {
  testing::RecordingOutput terminal;
  TerminalDisplay display(terminal, {40, 3}, false);
  EXPECT_EQ(terminal.take(), "\x1b[?2004l\x1b[?1036h\x1b[?7l\x1b[0m\x1b[?25l\x1b[1;2r");
  EXPECT_EQ(display.exit_sequence(),
            "\x1b[r\x1b[0m\x1b[3H\x1b[2K\x1b[0 q\x1b[?7h\x1b[?25h\x1b[?1036l");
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
