#include "console/screen.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/terminal_display.hpp"
#include "support/recording_display.hpp"

namespace veskar::console {
namespace {

using testing::RecordingDisplay;
using testing::RecordingSink;
using Kind = RecordingDisplay::Kind;

class ScreenTest : public ::testing::Test {
 protected:
  // The default argument gives TEST_F the default constructor it needs; a derived fixture passes
  // its own redirection through the same parameter.
  explicit ScreenTest(Redirection redirection = {}) : screen(display, out, redirection) {}

  // The model and the display must agree on every cell: what the model holds is what the user
  // sees.
  void expect_display_matches_model() {
    // Lines and columns count from 1, and the loop runs to the full height, so the bottom line
    // outside the scrolling window is compared too. Just the bytes are compared here, not the
    // second value that a Cell holds.
    for (int line = 1; line <= screen.height(); ++line) {
      std::string model;
      for (int column = 1; column <= screen.width(); ++column) {
        model += static_cast<char>(screen.cell(line, column).byte);
      }
      EXPECT_EQ(display.row(line), model) << "line " << line;
    }
  }

  // Must stay declared above screen, as must out: members are built in declaration order, and
  // screen is constructed from both.
  RecordingDisplay display{80, 25};
  RecordingSink out;
  Screen screen;
};

// Sets the second Redirection flag, which sends shown text to out as bytes. The display stays
// connected, so these tests can also check that no put reached it.
class RedirectedScreenTest : public ScreenTest {
 protected:
  RedirectedScreenTest() : ScreenTest(Redirection{false, true}) {}
};

std::string numbered(int n) {
  return "line " + std::to_string(n);
}

TEST_F(ScreenTest, ShowLineFillsLinesByLength) {
  struct Case {
    std::size_t length;
    int lines_used;  // screen lines the text covers
    int next_line;   // where the cursor stands afterwards, in column 1
  };
  const Case cases[] = {{0, 1, 2},  {1, 1, 2},   {79, 1, 2}, {80, 1, 2},
                        {81, 2, 3}, {160, 2, 3}, {161, 3, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    screen.clear();
    screen.show_line(std::string(c.length, 'x'));
    EXPECT_EQ(screen.line(), c.next_line);
    EXPECT_EQ(screen.column(), 1);
    std::size_t left = c.length;
    for (int line = 1; line <= c.lines_used; ++line) {
      const std::size_t here = std::min<std::size_t>(left, 80);
      EXPECT_EQ(display.row(line), std::string(here, 'x') + std::string(80 - here, ' '));
      left -= here;
    }
    EXPECT_EQ(display.text(c.lines_used + 1), "");
  }
}

TEST_F(ScreenTest, EmptyTextGivesEmptyLine) {
  screen.show_line("a");
  screen.show_line("");
  screen.show_line("b");
  // text() gives a row without its trailing blanks, whereas row() gives the full width; an empty
  // string here means that the whole line is blank.
  EXPECT_EQ(display.text(1), "a");
  EXPECT_EQ(display.text(2), "");
  EXPECT_EQ(display.text(3), "b");
}

TEST_F(ScreenTest, TabAtStartPutsSecondByteInColumnNine) {
  screen.show_line("\tX");
  EXPECT_EQ(display.row(1).substr(0, 9), std::string(8, ' ') + "X");
  EXPECT_EQ(screen.cell(1, 9).byte, 'X');
}

TEST_F(ScreenTest, TabWritesAtLeastOneBlankUpToTheNextStop) {
  struct Case {
    int from;
    int to;
  };
  for (const Case c : {Case{1, 9}, Case{2, 9}, Case{8, 9}, Case{9, 17}, Case{73, 81}}) {
    SCOPED_TRACE(c.from);
    screen.clear();
    screen.write_bytes(std::string(static_cast<std::size_t>(c.from - 1), 'x') + "\t");
    EXPECT_EQ(screen.line(), 1);
    EXPECT_EQ(screen.column(), c.to);
  }
}

TEST_F(ScreenTest, LongTextFromMidLineStartsOnNewLine) {
  screen.write_bytes(std::string(70, 'a'));
  screen.show_line(std::string(10, 'b'));  // room for 10 bytes: stays on the line
  EXPECT_EQ(display.text(1), std::string(70, 'a') + std::string(10, 'b'));
  EXPECT_EQ(display.text(2), "");
  screen.write_bytes(std::string(70, 'a'));
  screen.show_line(std::string(11, 'c'));  // too long for the rest: a new line first
  EXPECT_EQ(display.text(2), std::string(70, 'a'));
  EXPECT_EQ(display.text(3), std::string(11, 'c'));
  EXPECT_EQ(screen.line(), 4);
}

TEST_F(ScreenTest, ScrollingOnLastWindowLineKeepsBottomLine) {
  screen.clear();
  screen.toggle_function_key_line();  // something to see on the bottom line
  const std::string bottom = display.row(25);
  for (int n = 1; n <= 24; ++n) screen.show_line(numbered(n));
  EXPECT_EQ(screen.scrolls(), 1u);  // the new line after line 24 scrolled once
  EXPECT_EQ(display.text(1), numbered(2));
  EXPECT_EQ(display.text(23), numbered(24));
  EXPECT_EQ(display.text(24), "");
  screen.show_line(numbered(25));
  EXPECT_EQ(screen.scrolls(), 2u);
  EXPECT_EQ(display.text(1), numbered(3));
  EXPECT_EQ(display.text(23), numbered(25));
  EXPECT_EQ(screen.line(), 24);
  EXPECT_EQ(display.row(25), bottom);
  for (const auto& call : display.calls_of(Kind::scroll_up)) {
    EXPECT_EQ(call.a, 1);
    EXPECT_EQ(call.b, 24);
  }
  expect_display_matches_model();
}

TEST_F(ScreenTest, ClearBlanksAllLinesAndHomesCursor) {
  for (int n = 1; n <= 30; ++n) screen.show_line(numbered(n));
  // Moves the cursor off column 1, so that the column check after the clear can fail if the cursor
  // is not brought home.
  screen.write_bytes("abc");
  screen.clear();
  for (int line = 1; line <= 25; ++line) {
    EXPECT_EQ(display.row(line), std::string(80, ' ')) << line;
    for (int column = 1; column <= 80; ++column) {
      // Compares whole cells, so a clear that left another value beside the blank would be caught.
      // The ASSERT stops at the first wrong cell instead of reporting up to 2000 of them.
      ASSERT_EQ(screen.cell(line, column), (Cell{' ', 0x07}));
    }
  }
  EXPECT_EQ(screen.line(), 1);
  EXPECT_EQ(screen.column(), 1);
}

// Each control byte from a cursor position: where the PC console leaves the cursor, and no cell
// written.
struct ControlCase {
  const char* name;
  std::uint8_t byte;
  int line, column;            // the cursor before
  int want_line, want_column;  // the cursor after

  // Named, so that the test runner does not print the struct's padding bytes.
  friend void PrintTo(const ControlCase& c, std::ostream* out) { *out << c.name; }
};

class ControlByteTest : public ScreenTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlByteTest, MovesCursorAndLeavesCells) {
  const ControlCase& c = GetParam();
  for (int line = 1; line <= 24; ++line)
    screen.show_line(std::string(80, static_cast<char>('a' + line % 26)));
  screen.set_cursor(c.line, c.column);
  // Taken after the filling, which has scrolled already; the check below is that the control byte
  // adds no scroll.
  const auto scrolls = screen.scrolls();
  std::string before;
  for (int line = 1; line <= 25; ++line) before += display.row(line);
  screen.write_bytes(std::string(1, static_cast<char>(c.byte)));
  EXPECT_EQ(screen.line(), c.want_line);
  EXPECT_EQ(screen.column(), c.want_column);
  EXPECT_EQ(screen.scrolls(), scrolls);
  std::string after;
  for (int line = 1; line <= 25; ++line) after += display.row(line);
  EXPECT_EQ(after, before) << "a control byte wrote into the cells";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ControlByteTest,
    ::testing::Values(
        ControlCase{"bell", 0x07, 5, 10, 5, 10}, ControlCase{"line_feed", 0x0A, 5, 10, 6, 1},
        ControlCase{"carriage_return", 0x0D, 5, 10, 6, 1}, ControlCase{"home", 0x0B, 5, 10, 1, 1},
        ControlCase{"right", 0x1C, 5, 10, 5, 11},
        ControlCase{"right_at_last_column", 0x1C, 5, 80, 6, 1},
        ControlCase{"right_at_window_end", 0x1C, 24, 80, 24, 80},
        ControlCase{"left", 0x1D, 5, 10, 5, 9},
        ControlCase{"left_at_first_column", 0x1D, 5, 1, 4, 80},
        ControlCase{"left_at_home", 0x1D, 1, 1, 1, 1}, ControlCase{"up", 0x1E, 5, 10, 4, 10},
        ControlCase{"up_on_line_one", 0x1E, 1, 10, 1, 10}, ControlCase{"down", 0x1F, 5, 10, 6, 10},
        ControlCase{"down_on_last_window_line", 0x1F, 24, 10, 24, 10}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ScreenTest, BellByteRingsWithoutMoving) {
  screen.write_bytes("a\x07");
  EXPECT_EQ(display.bells(), 1);
  EXPECT_EQ(screen.column(), 2);
  EXPECT_EQ(out.bytes(), "");
}

TEST_F(ScreenTest, FormFeedClearsLikeClearTheScreen) {
  screen.toggle_function_key_line();
  screen.show_line("abc");
  // The hex escape ends at z, which is no hex digit, so this is a form feed followed by a separate
  // z. The z lands at the home position and leaves the cursor in column 2.
  screen.write_bytes("xy\x0cz");
  EXPECT_EQ(display.text(1), "z");
  EXPECT_EQ(display.text(2), "");
  // The clear blanks the text window but leaves the function-key line standing.
  EXPECT_EQ(display.text(25).substr(0, 1), "1");
  EXPECT_EQ(screen.column(), 2);
}

TEST_F(ScreenTest, LineFeedOnLastWindowLineScrolls) {
  screen.set_cursor(24, 5);
  screen.write_bytes("\n");
  EXPECT_EQ(screen.scrolls(), 1u);
  EXPECT_EQ(screen.line(), 24);
  EXPECT_EQ(screen.column(), 1);
}

TEST_F(ScreenTest, GlyphControlBytesAreShownAsCharacters) {
  std::string glyphs;
  for (int byte = 0x00; byte <= 0x1B; ++byte) {
    // Leaves out the bytes that ring, tab, end a line, home or clear. The loop stops at 0x1B
    // because 0x1C to 0x1F move the cursor. That keeps 22 bytes, NUL among them, and with the two
    // added below the cursor ends in column 25.
    if (byte == 0x07 || (byte >= 0x09 && byte <= 0x0D)) continue;
    glyphs += static_cast<char>(byte);
  }
  glyphs += '\x7f';
  glyphs += '\xff';
  screen.write_bytes(glyphs);
  EXPECT_EQ(screen.line(), 1);
  EXPECT_EQ(screen.column(), static_cast<int>(glyphs.size()) + 1);
  EXPECT_EQ(display.row(1).substr(0, glyphs.size()), glyphs);
  EXPECT_EQ(display.bells(), 0);
}

TEST_F(ScreenTest, PendingWrapDefersTheNewLine) {
  screen.write_bytes(std::string(80, 'a'));
  EXPECT_TRUE(screen.pending_wrap());
  EXPECT_EQ(screen.line(), 1);
  // Pending wrap reads as one past the width: 81 on an 80-column screen, with the line unchanged
  // until another byte arrives.
  EXPECT_EQ(screen.column(), 81);
  screen.flush();
  EXPECT_EQ(display.cursor_line(), 1);
  EXPECT_EQ(display.cursor_column(), 80);  // the visible cursor stays in column W
  screen.write_bytes("b");
  EXPECT_EQ(display.text(2), "b");
  EXPECT_EQ(screen.line(), 2);
  EXPECT_EQ(screen.column(), 2);
}

TEST_F(ScreenTest, NewLineInPendingWrapIsOnlyOne) {
  screen.write_bytes(std::string(80, 'a') + "\r" + "b");
  EXPECT_EQ(display.text(2), "b");
  screen.set_cursor(3, 1);
  screen.write_bytes(std::string(80, 'c') + "\t");  // a tab in pending wrap starts the next line
  EXPECT_EQ(screen.line(), 4);
  EXPECT_EQ(screen.column(), 9);
}

TEST_F(ScreenTest, PendingWrapOnLastWindowLineScrollsAtNextByte) {
  screen.set_cursor(24, 1);
  screen.write_bytes(std::string(80, 'z'));
  EXPECT_EQ(screen.scrolls(), 0u);
  screen.write_bytes("y");
  EXPECT_EQ(screen.scrolls(), 1u);
  EXPECT_EQ(display.text(23), std::string(80, 'z'));
  EXPECT_EQ(display.text(24), "y");
  EXPECT_EQ(display.text(25), "");
}

TEST_F(ScreenTest, ShownLineReachesDisplayAsOneRun) {
  screen.show_line(std::string(60, 'q'));
  const auto puts = display.calls_of(Kind::put);
  ASSERT_EQ(puts.size(), 1u);
  // For a put, a and b are the line and column where the run starts.
  EXPECT_EQ(puts[0], (RecordingDisplay::Call{Kind::put, 1, 1, std::string(60, 'q')}));
  display.forget_calls();
  screen.show_line(std::string(100, 'r'));
  const auto wrapped = display.calls_of(Kind::put);
  ASSERT_EQ(wrapped.size(), 2u);
  EXPECT_EQ(wrapped[0].bytes.size(), 80u);
  EXPECT_EQ(wrapped[1].a, 3);
  EXPECT_EQ(wrapped[1].bytes.size(), 20u);
}

TEST_F(ScreenTest, FunctionKeyLineFields) {
  screen.clear();
  screen.write_bytes("abc");
  screen.toggle_function_key_line();
  std::string want;
  for (int k = 1; k <= 10; ++k) {
    std::string field = std::to_string(k);
    // Every field is eight columns wide, so "10" gets six blanks where a single digit gets seven.
    // Ten fields fill the 80 columns exactly.
    want += field + std::string(8 - field.size(), ' ');
  }
  EXPECT_EQ(display.row(25), want);
  EXPECT_EQ(display.row(25).substr(72, 2), "10");  // columns 73 and 74
  EXPECT_EQ(screen.line(), 1);
  EXPECT_EQ(screen.column(), 4);
  screen.clear();
  EXPECT_EQ(display.row(25), want);
  screen.toggle_function_key_line();
  EXPECT_EQ(display.row(25), std::string(80, ' '));
}

TEST(ScreenWidthTest, FunctionKeyFieldsFollowTheWidth) {
  RecordingDisplay display(44, 10);
  RecordingSink out;
  Screen screen(display, out, {});
  screen.toggle_function_key_line();
  // In 44 columns five fields take 40; a sixth would need 48, so it is left out and the last four
  // columns stay blank.
  EXPECT_EQ(display.row(10), "1       2       3       4       5           ");
}

TEST_F(ScreenTest, FinishClearsBottomLineAndShowsCursor) {
  screen.toggle_function_key_line();
  screen.show_line("last");
  screen.write_bytes("xy");
  screen.finish();
  EXPECT_FALSE(screen.function_key_line());
  EXPECT_EQ(display.row(25), std::string(80, ' '));
  EXPECT_EQ(display.text(1), "last");
  ASSERT_FALSE(display.calls().empty());
  EXPECT_EQ(display.calls().back(), (RecordingDisplay::Call{Kind::finish, 2, 3}));
}

TEST_F(ScreenTest, FinishInPendingWrapLeavesCursorInLastColumn) {
  screen.write_bytes(std::string(80, 'a'));
  screen.finish();
  // Column 81 does not exist on the display, so the position handed over is held to column 80.
  EXPECT_EQ(display.calls().back(), (RecordingDisplay::Call{Kind::finish, 1, 80}));
}

TEST_F(ScreenTest, WriteDirectIsATeletype) {
  screen.show_line("shown");
  screen.write_direct("\r\nIllegal function call\r\n\r\nHit any key");
  EXPECT_EQ(display.text(1), "shown");
  EXPECT_EQ(display.text(2), "");
  EXPECT_EQ(display.text(3), "Illegal function call");
  EXPECT_EQ(display.text(4), "");
  EXPECT_EQ(display.text(5), "Hit any key");
  screen.write_direct("ab\ncd\rX");  // LF keeps the column, CR goes back to column 1
  EXPECT_EQ(display.text(5), "Hit any keyab");
  // "ab" ends with the cursor in column 14, so after the LF "cd" covers columns 14 and 15. The CR
  // then puts X in column 1, with twelve blanks between them.
  EXPECT_EQ(display.text(6), "X            cd");
  screen.write_direct("\x1b\x07");  // no byte acts as a control here
  EXPECT_EQ(display.bells(), 0);
  EXPECT_EQ(out.bytes(), "");
}

TEST_F(ScreenTest, WriteDirectScrollsTheWindow) {
  screen.set_cursor(24, 1);
  screen.write_direct("report\r\n");
  EXPECT_EQ(screen.scrolls(), 1u);
  EXPECT_EQ(display.text(23), "report");
  EXPECT_EQ(display.text(25), "");
}

TEST_F(ScreenTest, EchoShowsEveryByteAsGlyph) {
  // These are bytes that write_bytes would obey; echo_glyph has to draw them, one column each,
  // which leaves the cursor in column 7.
  for (const std::uint8_t byte :
       std::initializer_list<std::uint8_t>{0x07, 0x09, 0x0A, 0x0D, 0x1C, 0x1F}) {
    screen.echo_glyph(byte);
  }
  EXPECT_EQ(display.row(1).substr(0, 6), "\x07\x09\x0a\x0d\x1c\x1f");
  EXPECT_EQ(screen.column(), 7);
  EXPECT_EQ(display.bells(), 0);
}

TEST_F(ScreenTest, FlushHandsCursorAndOutputOn) {
  screen.write_bytes("abc");
  screen.show_cursor(platform::CursorShape::half_block);
  EXPECT_TRUE(display.cursor_visible());
  EXPECT_EQ(display.cursor_shape(), platform::CursorShape::half_block);
  EXPECT_EQ(display.text(1), "abc");  // drawn before the cursor shows
  screen.write_bytes("d");
  screen.flush();
  EXPECT_EQ(display.cursor_column(), 5);
  // The counts cover the whole test, so the earlier show_cursor must have drawn the text without a
  // counted flush on either side.
  EXPECT_EQ(display.flushes(), 1);
  EXPECT_EQ(out.flushes(), 1);
  screen.hide_cursor();
  EXPECT_FALSE(display.cursor_visible());
}

// After a stop and continue, or a new window size, the terminal may show anything: the whole
// screen is drawn again from the model, the bottom line with its function-key line too, and the
// cursor comes back where the question waits, in its shape.
TEST_F(ScreenTest, RepaintDrawsEveryLineAndTheCursorAgain) {
  for (int n = 1; n <= 30; ++n) screen.show_line(numbered(n));
  screen.toggle_function_key_line();
  screen.write_bytes("? ab");
  screen.show_cursor(platform::CursorShape::half_block);
  const std::string bottom = display.row(25);
  // Changes the display behind the Screen's back. A repaint that sent just what changed in the
  // model would send nothing and fail the checks.
  display.clear_lines(1, 25);
  display.hide_cursor();
  display.move_cursor(1, 1);

  screen.repaint();
  expect_display_matches_model();
  EXPECT_EQ(display.row(25), bottom);
  EXPECT_EQ(display.text(25).substr(0, 9), "1       2");
  EXPECT_EQ(display.text(23), numbered(30));
  EXPECT_EQ(display.cursor_line(), 24);
  EXPECT_EQ(display.cursor_column(), 5);
  EXPECT_TRUE(display.cursor_visible());
  EXPECT_EQ(display.cursor_shape(), platform::CursorShape::half_block);
}

TEST_F(RedirectedScreenTest, ShowLineWritesBytesWithCrLf) {
  screen.show_line("ab");
  EXPECT_EQ(out.bytes(), "ab\r\n");
  EXPECT_TRUE(display.calls_of(Kind::put).empty());
  screen.bell();
  // The bell follows the redirection too: its byte goes to the sink and the display does not ring.
  EXPECT_EQ(out.bytes(), "ab\r\n\x07");
  EXPECT_EQ(display.bells(), 0);
}

TEST_F(RedirectedScreenTest, LineEndBytesBecomeCrLf) {
  // CR and LF each become a full CR LF, while the bell and escape bytes pass through unchanged.
  screen.write_bytes("a\rb\nc\x07\x1b");
  screen.new_line();
  EXPECT_EQ(out.bytes(), "a\r\nb\r\nc\x07\x1b\r\n");
  EXPECT_TRUE(display.calls_of(Kind::put).empty());
}

// Glyphs are passed over eight at a time; a line end anywhere among them still turns into CR LF.
TEST_F(RedirectedScreenTest, LineEndsAmongManyGlyphs) {
  const std::string glyphs = "ab\xE0 \x1b\x7f\x80Z~!";
  // Lengths 0 to 23 put the first line end at every offset within three successive groups of
  // eight. The ten glyphs in between shift the second line end to another offset.
  for (std::size_t before = 0; before < 24; ++before) {
    SCOPED_TRACE(before);
    // A new sink and Screen for every length keep earlier bytes, and an earlier output column, out
    // of the comparison.
    RecordingSink sink;
    Screen redirected(display, sink, Redirection{false, true});
    std::string text;
    while (text.size() < before) text += glyphs[text.size() % glyphs.size()];
    redirected.write_bytes(text + "\n" + glyphs + "\r" + text);
    EXPECT_EQ(sink.bytes(), text + "\r\n" + glyphs + "\r\n" + text);
  }
}

TEST_F(RedirectedScreenTest, OutputColumnDecidesTheNewLineOfShowLine) {
  struct Case {
    std::string before;
    std::size_t length;
    bool new_line_first;
  };
  // The room left is 81 minus the output column, and a longer text gets a new line first. A tab
  // leaves column 9 and room for 72. With right, 75 + 1 + 3 leaves column 80 and room for 1. With
  // left, 10 glyphs reach column 11, the move goes back to 10, and 64 more reach 74, leaving room
  // for 7.
  const Case cases[] = {
      {std::string(75, 'p'), 5, false},
      {std::string(75, 'p'), 6, true},
      {"\t", 72, false},
      {"\t", 73, true},
      {std::string(80, 'p'), 1, true},  // pending wrap: no room at all
      {"abc\r", 80, false},             // CR took the column back to 1
      // A glyph in pending wrap lands in column 1 of the next line: 81 glyphs leave column 2,
      // 170 leave column 11.
      {std::string(81, 'p'), 79, false},
      {std::string(81, 'p'), 80, true},
      {std::string(170, 'p'), 70, false},
      {std::string(170, 'p'), 71, true},
      {std::string(75, 'p') + "\x1c" + std::string(3, 'p'), 1, false},  // right, and 3 more
      {std::string(75, 'p') + "\x1c" + std::string(3, 'p'), 2, true},
      {std::string(10, 'p') + "\x1d" + std::string(64, 'p'), 7, false},  // left among glyphs
      {std::string(10, 'p') + "\x1d" + std::string(64, 'p'), 8, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before + "/" + std::to_string(c.length));
    RecordingSink sink;
    Screen redirected(display, sink, Redirection{false, true});
    redirected.write_bytes(c.before);
    // Marks where the preparing bytes end, so that the comparison covers just what show_line sent.
    const std::size_t mark = sink.bytes().size();
    const std::string text(c.length, 't');
    redirected.show_line(text);
    EXPECT_EQ(sink.bytes().substr(mark), (c.new_line_first ? "\r\n" : "") + text + "\r\n");
  }
}

TEST_F(RedirectedScreenTest, ClearActsOnTheScreenOnly) {
  screen.clear();
  EXPECT_EQ(out.bytes(), "");
  EXPECT_FALSE(display.calls_of(Kind::clear_lines).empty());
}

TEST_F(RedirectedScreenTest, AnswerNewLineGoesToBothPlaces) {
  screen.echo_glyph('x');
  screen.answer_new_line();
  // The echoed x is missing from the sink: an echo belongs to the screen alone, while the line end
  // after the answer goes to both.
  EXPECT_EQ(out.bytes(), "\r\n");
  EXPECT_EQ(display.text(1), "x");
  EXPECT_EQ(screen.line(), 2);
  EXPECT_EQ(screen.column(), 1);
}

TEST_F(RedirectedScreenTest, WriteDirectGoesOutRaw) {
  screen.write_direct("\r\nFile not found\r\n");
  // The CR LF pairs come out as they went in, without the line-end conversion that write_bytes
  // applies.
  EXPECT_EQ(out.bytes(), "\r\nFile not found\r\n");
  EXPECT_TRUE(display.calls_of(Kind::put).empty());
  screen.finish();
  // Finishing must also flush the sink, so redirected text is not left waiting there.
  EXPECT_GE(out.flushes(), 1);
  EXPECT_TRUE(display.finished());
}

}  // namespace
}  // namespace veskar::console

namespace veskar::console {
namespace {

// What the terminal receives for shown lines: one run of glyphs and a line change per line, and
// a scroll of the text window is a single line feed, never a repaint.
TEST(ScreenOnTerminalTest, ShownLinesAndScrollsAreIncremental) {
  testing::RecordingOutput terminal;
  platform::TerminalDisplay display(terminal, {80, 25}, false);
  testing::RecordingSink out;
  Screen screen(display, out, {});
  screen.clear();
  screen.flush();
  // Discards the bytes of the opening clear, so the comparison below starts from a known cursor
  // position.
  terminal.take();
  for (int n = 1; n <= 30; ++n) screen.show_line(std::string(10, static_cast<char>('A' + n)));
  screen.flush();
  std::string want = "\x1b[H";  // from the bottom line, where the clear left the cursor
  for (int n = 1; n <= 24; ++n) {
    if (n > 1) want += "\r\n";
    want += std::string(10, static_cast<char>('A' + n));
  }
  want += "\n";  // the new line after line 24 scrolls
  // Once the window is full, the CR is sent with the next text and not with the scroll. Every
  // further line is therefore CR, ten glyphs and LF, and the stream ends in a bare LF.
  for (int n = 25; n <= 30; ++n) want += "\r" + std::string(10, static_cast<char>('A' + n)) + "\n";
  EXPECT_EQ(terminal.take(), want);
}

}  // namespace
}  // namespace veskar::console
