// The terminal's character set: the tables made for it through iconv, and what the display and
// the key decoder do with them.
#include "platform/posix/terminal_charset.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal_display.hpp"
#include "support/byte_sinks.hpp"

namespace veskar::platform {
namespace {

std::string hex(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    text += kDigits[static_cast<std::uint8_t>(c) >> 4];
    text += kDigits[static_cast<std::uint8_t>(c) & 0xF];
    text += ' ';
  }
  return text;
}

// A C library made for another processor, run under its emulator here, may come without the
// conversion modules: its sets are then taken for ASCII, which is what a case of them cannot
// show. The set no iconv knows is one of the cases.
bool iconv_lacks(const char* codeset) {
  if (std::string_view(codeset) == "NO-SUCH-SET") return false;
  const iconv_t cd = ::iconv_open(codeset, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return true;
  ::iconv_close(cd);
  return false;
}

TEST(TerminalCharsetTest, Utf8KeepsTodaysBytes) {
  for (const char* codeset : {"UTF-8", "utf8"}) {
    SCOPED_TRACE(codeset);
    const TerminalCharset charset = terminal_charset(codeset);
    EXPECT_TRUE(charset.typed.utf8());
    for (int byte = 0; byte < 256; ++byte) {
      const auto cell = static_cast<std::uint8_t>(byte);
      EXPECT_EQ(hex(charset.glyphs[cell]), hex(cp437_utf8(cell))) << "cell " << byte;
    }
  }
}

// Every set but UTF-8: each cell one byte, never a control of the set. In the sets with C1
// controls 80h-9Fh are none either; the C locale's ASCII has nothing above 7Eh; a set iconv does
// not know is taken for ASCII. IBM856, a PC code page, has the faces and arrows of 01h-1Fh at
// those control bytes in iconv's table.
struct SingleByteCase {
  const char* name;
  const char* codeset;
  bool c1_controls;
  bool ascii;
  friend void PrintTo(const SingleByteCase& c, std::ostream* os) { *os << c.codeset; }
};

class EveryCellOneByteTest : public ::testing::TestWithParam<SingleByteCase> {};

TEST_P(EveryCellOneByteTest, NoControlAndNothingMultiByte) {
  const SingleByteCase& c = GetParam();
  if (iconv_lacks(c.codeset)) GTEST_SKIP() << "iconv has no " << c.codeset;
  const TerminalCharset charset = terminal_charset(c.codeset);
  EXPECT_FALSE(charset.typed.utf8());
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE("cell " + hex(std::string(1, static_cast<char>(byte))));
    const std::string_view glyph = charset.glyphs[static_cast<std::uint8_t>(byte)];
    ASSERT_EQ(glyph.size(), 1u);
    const auto sent = static_cast<std::uint8_t>(glyph[0]);
    EXPECT_GE(sent, 0x20);
    EXPECT_NE(sent, 0x7F);
    EXPECT_FALSE(c.c1_controls && sent >= 0x80 && sent <= 0x9F);
    EXPECT_FALSE(c.ascii && sent > 0x7E);
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, EveryCellOneByteTest,
                         ::testing::Values(SingleByteCase{"latin1", "ISO-8859-1", true, false},
                                           SingleByteCase{"c", "ANSI_X3.4-1968", true, true},
                                           SingleByteCase{"ibm437", "IBM437", false, false},
                                           SingleByteCase{"koi8r", "KOI8-R", false, false},
                                           SingleByteCase{"eucjp", "EUC-JP", true, false},
                                           SingleByteCase{"ibm856", "IBM856", false, false},
                                           SingleByteCase{"unknown", "NO-SUCH-SET", true, true}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(TerminalCharsetTest, GlyphsTheSetHasAndStandInsForTheRest) {
  struct Row {
    const char* codeset;
    std::uint8_t cell;
    std::uint8_t sent;
  };
  const std::vector<Row> rows = {
      {"ISO-8859-1", 0x95, 0xF2},  // ò
      {"ISO-8859-1", 0x8A, 0xE8},  // è
      {"ISO-8859-1", 0x8D, 0xEC},  // ì
      {"ISO-8859-1", 0xFF, 0xA0},  // the no-break space
      {"ISO-8859-1", 0x14, 0xB6},  // the pilcrow, a control byte's glyph the set has
      {"ISO-8859-1", 0xFE, '*'},   // ■
      {"ISO-8859-1", 0xC4, '-'},   // ─
      {"ISO-8859-1", 0xCD, '='},   // ═
      {"ISO-8859-1", 0xBA, '|'},   // ║
      {"ISO-8859-1", 0xC9, '+'},   // ╔
      {"ISO-8859-1", 0xDB, '#'},   // █
      {"ISO-8859-1", 0x00, ' '},   // NUL's blank
      {"ISO-8859-1", 0x01, '?'},   // ☺
      {"ANSI_X3.4-1968", 0x95, 'o'}, {"ANSI_X3.4-1968", 0x8A, 'e'},
      {"ANSI_X3.4-1968", 0xFE, '*'}, {"ANSI_X3.4-1968", 0x1A, '>'},  // →
      {"ANSI_X3.4-1968", 0x7F, '?'},                                 // ⌂
      {"KOI8-R", 0xFE, 0x94},                                        // ■ is in this set
      {"KOI8-R", 0xC4, 0x80},                                        // ─ too
      {"CP1252", 0x9F, 0x83},  // ƒ: 80h-9Fh are no controls here
      {"EUC-JP", 0x95, 'o'},   // a set of several bytes a character: one byte or none
      {"NO-SUCH-SET", 0x95, 'o'},
  };
  for (const Row& row : rows) {
    if (iconv_lacks(row.codeset)) continue;
    SCOPED_TRACE(std::string(row.codeset) + " cell " +
                 hex(std::string(1, static_cast<char>(row.cell))));
    EXPECT_EQ(hex(terminal_charset(row.codeset).glyphs[row.cell]),
              hex(std::string(1, static_cast<char>(row.sent))));
  }
}

TEST(TerminalCharsetTest, Ibm437SendsTheCellsAsTheyAreButTheControls) {
  // 00h-1Fh and 7Fh are the controls there, whatever the PC drew for them: stand-ins, one byte
  // each and no control (as every set's, above).
  if (iconv_lacks("IBM437")) GTEST_SKIP() << "iconv has no IBM437";
  const TerminalCharset charset = terminal_charset("IBM437");
  EXPECT_EQ(charset.glyphs[0x00], " ");
  for (int byte = 0x20; byte < 256; ++byte) {
    if (byte == 0x7F) continue;
    const auto cell = static_cast<std::uint8_t>(byte);
    EXPECT_EQ(hex(charset.glyphs[cell]), hex(std::string(1, static_cast<char>(cell))));
    if (byte >= 0x80) {
      EXPECT_EQ(charset.typed.cp437(cell), cell) << "typed " << byte;
    }
  }
}

TEST(TerminalCharsetTest, TypedBytesBecomeTheirCodePage437Bytes) {
  struct Row {
    const char* codeset;
    std::uint8_t typed;
    std::uint8_t cp437;  // 0: dropped
  };
  const std::vector<Row> rows = {
      {"ISO-8859-1", 0xF2, 0x95},  // ò
      {"ISO-8859-1", 0xE8, 0x8A},  // è
      {"ISO-8859-1", 0xC7, 0x80},  // Ç
      {"ISO-8859-1", 0xA0, 0xFF},  // the no-break space
      {"ISO-8859-1", 0xB6, 0x14},  // ¶, whose code page 437 byte is a control byte's glyph
      {"ISO-8859-1", 0xC3, 0x00},  // Ã: code page 437 has none
      {"ISO-8859-1", 0xA9, 0x00},  // ©
      {"ISO-8859-1", 0x85, 0x00},  // a C1 control
      {"ISO-8859-1", 0x9B, 0x00},  // the 8-bit CSI: no sequence begins with it
      {"ANSI_X3.4-1968", 0xF2, 0x00}, {"ANSI_X3.4-1968", 0x80, 0x00},  // the first byte past ASCII
      {"ANSI_X3.4-1968", 0x7F, 0x7F},                                  // the last byte of it
      {"KOI8-R", 0x94, 0xFE},                                          // ■
      {"NO-SUCH-SET", 0xF2, 0x00},
  };
  for (const Row& row : rows) {
    if (iconv_lacks(row.codeset)) continue;
    SCOPED_TRACE(std::string(row.codeset) + " typed " +
                 hex(std::string(1, static_cast<char>(row.typed))));
    EXPECT_EQ(terminal_charset(row.codeset).typed.cp437(row.typed), row.cp437);
  }
}

TEST(TerminalCharsetTest, TheDisplayAndTheDecoderUseTheTables) {
  if (iconv_lacks("ISO-8859-1")) GTEST_SKIP() << "iconv has no ISO-8859-1";
  const TerminalCharset latin1 = terminal_charset("ISO-8859-1");
  testing::RecordingOutput terminal;
  TerminalDisplay display(terminal, {80, 25}, false, latin1.glyphs);
  terminal.take();
  display.put(1, 1, "pu\x95 \xFE)");
  display.flush();
  EXPECT_EQ(hex(terminal.take()), hex("pu\xF2 *)"));

  // Bytes from 80h up are characters of their own, not UTF-8 leads; a sequence they cut off is
  // dropped, and the sequences stand as in any terminal.
  KeyDecoder decoder(0x7F, latin1.typed);
  for (const char c : std::string_view("\xF2\xC3\xA9\x1b[A\x1b[\xE8"
                                       "a")) {
    decoder.feed(static_cast<std::uint8_t>(c));
  }
  std::vector<Key> keys;
  while (auto key = decoder.next()) keys.push_back(*key);
  EXPECT_EQ(keys, (std::vector<Key>{Key::byte(0x95), Key::two_byte(scan::kUp), Key::byte(0x8A),
                                    Key::byte('a')}));
}

}  // namespace
}  // namespace veskar::platform
