// The answer editor driven by scripted keys, watched through the recording display.
#include "console/answer_editor.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lifecycle/failure.hpp"
#include "support/recording_display.hpp"
#include "support/scripted_keys.hpp"

namespace veskar::console {
namespace {

using platform::CursorShape;
using platform::Key;
using testing::RecordingDisplay;
using testing::RecordingSink;
using testing::ScriptedKeys;
namespace key_byte = platform::key_byte;
namespace scan = platform::scan;

constexpr Key kHome = Key::two_byte(scan::kHome);
constexpr Key kEnd = Key::two_byte(scan::kEnd);
constexpr Key kLeft = Key::two_byte(scan::kLeft);
constexpr Key kRight = Key::two_byte(scan::kRight);
constexpr Key kIns = Key::two_byte(scan::kInsert);
constexpr Key kDel = Key::two_byte(scan::kDelete);
constexpr Key kCtrlLeft = Key::two_byte(scan::kCtrlLeft);
constexpr Key kCtrlRight = Key::two_byte(scan::kCtrlRight);
constexpr Key kCtrlEnd = Key::two_byte(scan::kCtrlEnd);
constexpr Key kEnter = Key::byte(key_byte::kEnter);
constexpr Key kBackspace = Key::byte(key_byte::kBackspace);
constexpr Key kTab = Key::byte(key_byte::kTab);
constexpr Key kEsc = Key::byte(key_byte::kEsc);

Key ctrl(char letter) {
  return Key::byte(static_cast<std::uint8_t>(letter & 0x1F));
}

// The keys of a script: text bytes and keys in one list.
struct Step {
  Step(Key k) : keys{k} {}  // NOLINT: a key reads as a step
  Step(const char* text) {  // NOLINT: so does text
    for (const char* c = text; *c; ++c) keys.push_back(Key::byte(static_cast<std::uint8_t>(*c)));
  }
  std::vector<Key> keys;
};

std::vector<Key> script(std::initializer_list<Step> steps) {
  std::vector<Key> keys;
  for (const Step& step : steps) keys.insert(keys.end(), step.keys.begin(), step.keys.end());
  return keys;
}

class AnswerEditorTest : public ::testing::Test {
 protected:
  explicit AnswerEditorTest(Redirection redirection = {}) : screen(display, out, redirection) {
    screen.clear();
  }

  // The prompt "? " on `line`, then one answer from the keys.
  std::string ask(const std::vector<Key>& pressed, int line = 1) {
    for (Key key : pressed) keys.press(key);
    for (int i = 1; i < line; ++i) screen.new_line();
    screen.write_bytes("? ");
    return read_answer_line(screen, keys);
  }

  RecordingDisplay display{80, 25};
  RecordingSink out;
  Screen screen;
  ScriptedKeys keys;
};

struct Edit {
  const char* what;
  std::vector<Key> keys;  // Enter comes after them
  std::string answer;
};

TEST(AnswerEditor, KeyTable) {
  const std::vector<Edit> edits = {
      {"typed bytes", script({"abc"}), "abc"},
      {"control characters are taken", script({ctrl('A'), ctrl('D'), ctrl('Z'), "\x7f\xff"}),
       "\x01\x04\x1a\x7f\xff"},
      {"Backspace deletes before", script({"abc", kLeft, kBackspace}), "ac"},
      {"Backspace at 0 deletes the first byte", script({"abc", kHome, kBackspace}), "bc"},
      {"Backspace on the empty answer", script({kBackspace}), ""},
      {"Del at the position", script({"abc", kHome, kDel}), "bc"},
      {"Del at the end does nothing", script({"abc", kDel}), "abc"},
      {"Tab to the next multiple of 8", script({"ab", kTab, "c"}), "ab      c"},
      {"Tab at a multiple of 8 gives 8", script({"abcdefgh", kTab, "x"}), "abcdefgh        x"},
      {"Tab overwrites in overwrite mode", script({"abcdefghij", kHome, kTab}), "        ij"},
      {"Tab inserts in insert mode", script({"ab", kHome, kIns, kTab}), "        ab"},
      {"Esc then Enter gives the empty answer", script({"abc", kEsc}), ""},
      {"Ctrl+U erases", script({"abc", ctrl('U'), "d"}), "d"},
      {"Home and Ctrl+K", script({"abc", kHome, "X", ctrl('K'), "Y"}), "Ybc"},
      {"End and Ctrl+N", script({"abc", kHome, kEnd, "d", kHome, ctrl('N'), "e"}), "abcde"},
      {"Left and Ctrl+]", script({"abc", kLeft, ctrl(']'), "X"}), "aXc"},
      {"Left at 0 stays", script({"abc", kHome, kLeft, "X"}), "Xbc"},
      {"Right inside the answer", script({"abc", kHome, kRight, "X"}), "aXc"},
      {"Right at the end adds a blank", script({"ab", kRight}), "ab "},
      {"Ctrl+Backslash at the end adds a blank", script({"ab", ctrl('\\'), "c"}), "ab c"},
      {"Right at the end of the empty answer", script({kRight}), " "},
      {"Ctrl+End cuts the rest", script({"abcdef", kLeft, kLeft, kCtrlEnd}), "abcd"},
      {"Ctrl+E cuts the rest", script({"abcdef", kHome, kRight, ctrl('E')}), "a"},
      {"Ins inserts", script({"abc", kHome, kIns, "XY"}), "XYabc"},
      {"Ctrl+R inserts", script({"abc", kLeft, ctrl('R'), "X"}), "abXc"},
      {"Ins twice overwrites again", script({"abc", kHome, kIns, kIns, "X"}), "Xbc"},
      {"Enter in the middle gives the whole line", script({"abc", kHome}), "abc"},
      {"Ctrl+J does nothing", script({"ab", ctrl('J'), "c"}), "abc"},
      {"F1 to F12 do nothing",
       script({"a", Key::two_byte(scan::kF1), Key::two_byte(scan::kF10), Key::two_byte(scan::kF11),
               Key::two_byte(scan::kF12), "b"}),
       "ab"},
      {"Ctrl+T types nothing", script({"a", ctrl('T'), "b"}), "ab"},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    RecordingDisplay display;
    RecordingSink out;
    Screen screen(display, out, {});
    ScriptedKeys keys;
    for (Key key : edit.keys) keys.press(key);
    keys.press(kEnter);
    screen.write_bytes("? ");
    EXPECT_EQ(read_answer_line(screen, keys), edit.answer);
    EXPECT_EQ(keys.left(), 0u);
    std::string shown = "? " + edit.answer;
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_EQ(display.text(1), shown);
  }
}

// The table's bell keys sound the bell and change nothing; the other two-byte keys do nothing
// at all. Neither changes the mode: typing after them still inserts.
TEST(AnswerEditor, BellKeysAndDroppedKeys) {
  struct Quiet {
    const char* what;
    Key key;
    int bells;
  };
  const std::vector<Quiet> cases = {
      {"Ctrl+G", ctrl('G'), 1},
      {"Ctrl+L", ctrl('L'), 1},
      {"Ctrl+6", Key::byte(0x1E), 1},
      {"Ctrl+-", Key::byte(0x1F), 1},
      {"Up", Key::two_byte(scan::kUp), 1},
      {"Down", Key::two_byte(scan::kDown), 1},
      {"Ctrl+Home", Key::two_byte(scan::kCtrlHome), 1},
      {"Ctrl+PgDn", Key::two_byte(scan::kCtrlPageDown), 1},
      {"PgUp", Key::two_byte(scan::kPageUp), 1},
      {"PgDn", Key::two_byte(scan::kPageDown), 1},
      {"Ctrl+PgUp", Key::two_byte(scan::kCtrlPageUp), 1},
      {"Shift+Tab", Key::two_byte(scan::kShiftTab), 1},
      {"Ctrl+PrtSc", Key::two_byte(scan::kCtrlPrintScreen), 1},
      {"Ctrl+2", Key::two_byte(scan::kCtrl2), 1},
      {"Alt+1", Key::two_byte(scan::kAlt1), 1},
      {"Alt+=", Key::two_byte(scan::kAltEquals), 1},
      {"Alt+Q", Key::two_byte(scan::kAltQ), 1},
      {"Alt+P", Key::two_byte(scan::kAltP), 1},
      {"Alt+A", Key::two_byte(scan::kAltA), 1},
      {"Alt+L", Key::two_byte(scan::kAltL), 1},
      {"Alt+Z", Key::two_byte(scan::kAltZ), 1},
      {"Alt+M", Key::two_byte(scan::kAltM), 1},
      {"Shift+F1", Key::two_byte(scan::kShiftF1), 1},
      {"Alt+F10", Key::two_byte(scan::kAltF10), 1},
      {"Shift+F11", Key::two_byte(scan::kShiftF11), 1},
      {"Alt+F12", Key::two_byte(scan::kAltF12), 1},
      {"Ctrl+Up, enhanced", Key::two_byte(scan::kCtrlUp), 0},
      {"Ctrl+Down, enhanced", Key::two_byte(scan::kCtrlDown), 0},
      {"Alt+[, no meaning", Key::two_byte(scan::kAltLeftBracket), 0},
      {"Alt+Home", Key::two_byte(scan::kAltHome), 0},
      {"F1", Key::two_byte(scan::kF1), 0},
  };
  for (const Quiet& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingDisplay display;
    RecordingSink out;
    Screen screen(display, out, {});
    ScriptedKeys keys;
    keys.type("ab").press({kHome, kIns, c.key}).type("X").press(kEnter);
    EXPECT_EQ(read_answer_line(screen, keys), "Xab");
    EXPECT_EQ(display.bells(), c.bells);
  }
}

// Each move, Esc, Ctrl+E and Ctrl+J end insert mode; characters, Tab, Backspace and Del keep it.
// Seen in what the next byte does and in the cursor shape of the wait after the key.
TEST(AnswerEditor, ModeAfterEachKey) {
  struct After {
    const char* what;
    Key key;
    std::string answer;  // "abcd", edit position 2, Ins, the key, then "X"
    CursorShape shape;
  };
  const std::vector<After> cases = {
      {"Home", kHome, "Xbcd", CursorShape::underline},
      {"Ctrl+K", ctrl('K'), "Xbcd", CursorShape::underline},
      {"End", kEnd, "abcdX", CursorShape::underline},
      {"Left", kLeft, "aXcd", CursorShape::underline},
      {"Right", kRight, "abcX", CursorShape::underline},
      {"Ctrl+Left", kCtrlLeft, "Xbcd", CursorShape::underline},
      {"Ctrl+Right", kCtrlRight, "abcdX", CursorShape::underline},
      {"Esc", kEsc, "X", CursorShape::underline},
      {"Ctrl+E", ctrl('E'), "abX", CursorShape::underline},
      {"Ctrl+End", kCtrlEnd, "abX", CursorShape::underline},
      {"Ctrl+J", ctrl('J'), "abXd", CursorShape::underline},
      {"a character", Key::byte('Z'), "abZXcd", CursorShape::half_block},
      {"Tab", kTab, "ab      Xcd", CursorShape::half_block},
      {"Backspace", kBackspace, "aXcd", CursorShape::half_block},
      {"Del", kDel, "abXd", CursorShape::half_block},
      {"Ctrl+T", ctrl('T'), "abXcd", CursorShape::half_block},
      {"F5", Key::two_byte(scan::kF5), "abXcd", CursorShape::half_block},
      {"Ins again", kIns, "abXd", CursorShape::underline},
  };
  for (const After& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingDisplay display;
    RecordingSink out;
    Screen screen(display, out, {});
    ScriptedKeys keys;
    keys.type("abcd").press({kLeft, kLeft, kIns, c.key}).type("X").press(kEnter);
    EXPECT_EQ(read_answer_line(screen, keys), c.answer);
    const auto shows = display.calls_of(RecordingDisplay::Kind::show_cursor);
    ASSERT_EQ(shows.size(), 10u);                        // one wait before each key
    EXPECT_EQ(shows[6].shape, CursorShape::underline);   // before Ins
    EXPECT_EQ(shows[7].shape, CursorShape::half_block);  // after Ins
    EXPECT_EQ(shows[8].shape, c.shape);                  // after the key
  }
}

TEST(AnswerEditor, WordMovesOnAMixedAnswer) {
  struct Move {
    std::string text;
    Key key;
    std::size_t from;
    std::size_t to;
  };
  // Words are runs of ASCII letters and digits; "," "-" blanks and 82h are not in them.
  const std::string text =
      "ab, cd-9x  \x82"
      "f";
  // An answer that begins with bytes that are no word: Ctrl+Left stops at its start.
  const std::string dotted = ".\\XINKLEY.CFG";
  const std::vector<Move> moves = {
      {text, kCtrlRight, 0, 4},   {text, kCtrlRight, 1, 4},   {text, kCtrlRight, 2, 4},
      {text, kCtrlRight, 4, 7},   {text, kCtrlRight, 7, 12},  {text, kCtrlRight, 12, 13},
      {text, kCtrlRight, 13, 13}, {text, ctrl('F'), 5, 7},    {text, kCtrlLeft, 13, 12},
      {text, kCtrlLeft, 12, 7},   {text, kCtrlLeft, 7, 4},    {text, kCtrlLeft, 5, 4},
      {text, kCtrlLeft, 4, 0},    {text, kCtrlLeft, 3, 0},    {text, kCtrlLeft, 0, 0},
      {text, ctrl('B'), 9, 7},    {dotted, kCtrlLeft, 2, 0},  {dotted, kCtrlLeft, 1, 0},
      {dotted, kCtrlLeft, 0, 0},  {dotted, kCtrlLeft, 10, 2}, {dotted, kCtrlRight, 0, 2},
  };
  for (const Move& move : moves) {
    SCOPED_TRACE(::testing::Message() << move.text << ": scan " << int(move.key.scan) << " byte "
                                      << int(move.key.character) << " from " << move.from);
    RecordingDisplay display;
    RecordingSink out;
    Screen screen(display, out, {});
    ScriptedKeys keys;
    keys.type(move.text).press(kHome);
    for (std::size_t i = 0; i < move.from; ++i) keys.press(kRight);
    // A byte typed after the move takes the place it reached (overwrite mode).
    keys.press(move.key).type("Y").press(kEnter);
    std::string typed = move.text;
    typed.replace(move.to, 1, "Y");
    EXPECT_EQ(read_answer_line(screen, keys), typed);
    // Where the cursor stood while the editor waited for Enter: behind the byte typed.
    EXPECT_EQ(display.cursor_column(), 2 + static_cast<int>(move.to));
  }
}

TEST(AnswerEditor, TheLimitIs255Bytes) {
  const std::string full(255, 'a');
  struct Limit {
    const char* what;
    std::vector<Key> keys;
    std::string answer;
    int bells;
  };
  const std::vector<Limit> cases = {
      {"255 bytes are taken", script({full.c_str()}), full, 0},
      {"the 256th is refused", script({full.c_str(), "b"}), full, 1},
      {"Tab at 255", script({full.c_str(), kTab}), full, 1},
      {"Right at 255", script({full.c_str(), kRight}), full, 1},
      {"overwriting at 255 is fine", script({full.c_str(), kHome, "b"}), "b" + full.substr(1), 0},
      {"inserting at 255 is not", script({full.c_str(), kHome, kIns, "b"}), full, 1},
      {"Tab that would pass 255 takes no blank", script({full.substr(5).c_str(), kTab}),
       full.substr(5), 1},
      {"Tab that just fits", script({full.substr(8).c_str(), kTab}), full.substr(8) + " ", 0},
  };
  for (const Limit& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingDisplay display;
    RecordingSink out;
    Screen screen(display, out, {});
    ScriptedKeys keys;
    for (Key key : c.keys) keys.press(key);
    keys.press(kEnter);
    EXPECT_EQ(read_answer_line(screen, keys), c.answer);
    EXPECT_EQ(display.bells(), c.bells);
  }
}

TEST(AnswerEditor, BreakPutsTheCursorBehindTheAnswer) {
  for (Key stop : {ctrl('C'), Key::break_key()}) {
    SCOPED_TRACE(int(stop.character));
    RecordingDisplay display;
    RecordingSink out;
    Screen screen(display, out, {});
    ScriptedKeys keys;
    screen.write_bytes("? ");
    keys.type("abc").press({kHome, stop}).type("never taken");
    try {
      read_answer_line(screen, keys);
      ADD_FAILURE() << "the editor returned";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), FailureCode::break_end);
    }
    EXPECT_EQ(screen.line(), 1);
    EXPECT_EQ(screen.column(), 6);
    EXPECT_EQ(display.text(1), "? abc");
    EXPECT_FALSE(display.cursor_visible());
  }
}

TEST_F(AnswerEditorTest, EndOfRedirectedInputIsInputPastEndOfFile) {
  keys.type("ab").end_of_input();
  try {
    ask({});
    ADD_FAILURE() << "the editor returned";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), FailureCode::input_past_end_of_file);
  }
}

// What the screen shows and where the cursor stands, in which shape, while the editor waits for
// each key.
TEST_F(AnswerEditorTest, ScreenAndCursorAfterEachKey) {
  struct Seen {
    std::string line1;
    int column;
    CursorShape shape;
  };
  struct Watch : platform::KeySource {
    Watch(ScriptedKeys& scripted, RecordingDisplay& shown) : keys(scripted), display(shown) {}
    std::optional<Key> take(bool wait) override {
      if (wait) {
        EXPECT_TRUE(display.cursor_visible());
        EXPECT_EQ(display.cursor_line(), 1);
        seen.push_back({display.text(1), display.cursor_column(), display.cursor_shape()});
      }
      return keys.take(wait);
    }
    bool ended() const override { return keys.ended(); }
    void discard() override { keys.discard(); }
    ScriptedKeys& keys;
    RecordingDisplay& display;
    std::vector<Seen> seen;
  };
  keys.type("ab").press({kLeft, kIns}).type("X").press({kHome, kDel, kEnd, kBackspace, kEsc});
  keys.press(kEnter);
  Watch watch(keys, display);
  screen.write_bytes("? ");
  EXPECT_EQ(read_answer_line(screen, watch), "");
  const std::vector<Seen> expected = {
      {"?", 3, CursorShape::underline},       // start
      {"? a", 4, CursorShape::underline},     // a
      {"? ab", 5, CursorShape::underline},    // b
      {"? ab", 4, CursorShape::underline},    // Left
      {"? ab", 4, CursorShape::half_block},   // Ins
      {"? aXb", 5, CursorShape::half_block},  // X
      {"? aXb", 3, CursorShape::underline},   // Home
      {"? Xb", 3, CursorShape::underline},    // Del
      {"? Xb", 5, CursorShape::underline},    // End
      {"? X", 4, CursorShape::underline},     // Backspace
      {"?", 3, CursorShape::underline},       // Esc
  };
  ASSERT_EQ(watch.seen.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(watch.seen[i].line1, expected[i].line1);
    EXPECT_EQ(watch.seen[i].column, expected[i].column);
    EXPECT_EQ(watch.seen[i].shape, expected[i].shape);
  }
  EXPECT_FALSE(display.cursor_visible());  // hidden once the editor has ended
  EXPECT_EQ(screen.column(), 3);
}

TEST_F(AnswerEditorTest, CtrlTSwitchesTheFunctionKeyLine) {
  EXPECT_EQ(ask(script({"a", ctrl('T'), kEnter})), "a");
  EXPECT_TRUE(screen.function_key_line());
  EXPECT_EQ(display.text(25).substr(0, 10), "1       2 ");
  EXPECT_EQ(screen.column(), 4);
}

TEST_F(AnswerEditorTest, AnswerWrapsPastColumn80) {
  const std::string text = std::string(78, 'a') + std::string(22, 'b');
  EXPECT_EQ(ask(script({text.c_str(), kHome, kRight, kRight, kRight, kEnter})), text);
  EXPECT_EQ(display.text(1), "? " + std::string(78, 'a'));
  EXPECT_EQ(display.text(2), std::string(22, 'b'));
  // Enter leaves the cursor on the edit position, where the question makes its new line.
  EXPECT_EQ(screen.line(), 1);
  EXPECT_EQ(screen.column(), 6);
}

// Deleting in the first line pulls the second line back, and the cell it frees at the end is
// blanked.
TEST_F(AnswerEditorTest, DeletionAcrossTheWrapBlanksTheFreedCell) {
  const std::string text = std::string(78, 'a') + "bc";
  EXPECT_EQ(ask(script({text.c_str(), kHome, kDel, kEnter})), text.substr(1));
  EXPECT_EQ(display.text(1), "? " + std::string(77, 'a') + "b");
  EXPECT_EQ(display.text(2), "c");
  EXPECT_EQ(display.row(2)[1], ' ');
}

// On line 24 the answer that grows past column 80 scrolls the text window; the answer's origin
// goes up with it, the bottom line stays.
TEST_F(AnswerEditorTest, AnswerScrollsTheWindowOnLine24) {
  const std::string text = std::string(78, 'a') + "bb";
  EXPECT_EQ(ask(script({text.c_str(), kHome, "X", kEnter}), 24), "X" + text.substr(1));
  EXPECT_EQ(screen.scrolls(), 1u);
  EXPECT_EQ(display.text(23), "? X" + std::string(77, 'a'));
  EXPECT_EQ(display.text(24), "bb");
  EXPECT_EQ(display.text(25), "");
  EXPECT_EQ(display.cursor_line(), 23);
  EXPECT_EQ(display.cursor_column(), 4);
}

// Left takes the cursor back along an answer that scrolled the window on line 24, onto its first
// column there and across the wrap onto line 23.
TEST(AnswerEditor, LeftAlongAnAnswerThatScrolledOnLine24) {
  struct Back {
    int lefts;
    int line;
    int column;
  };
  const Back rows[] = {{0, 24, 3}, {1, 24, 2}, {2, 24, 1}, {3, 23, 80}, {80, 23, 3}};
  const std::string text = std::string(78, 'a') + "bb";
  for (const Back& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.lefts << " times Left");
    RecordingDisplay display{80, 25};
    RecordingSink out;
    Screen screen(display, out, {});
    screen.clear();
    ScriptedKeys keys;
    keys.type(text);
    for (int i = 0; i < row.lefts; ++i) keys.press(kLeft);
    keys.press(kEnter);
    for (int i = 1; i < 24; ++i) screen.new_line();
    screen.write_bytes("? ");
    EXPECT_EQ(read_answer_line(screen, keys), text);
    EXPECT_EQ(screen.scrolls(), 1u);
    EXPECT_EQ(display.cursor_line(), row.line);
    EXPECT_EQ(display.cursor_column(), row.column);
  }
}

// An answer that ends in column 80 leaves the cursor in pending wrap behind it, as writing the
// last byte did, so the new line after Enter does not leave an empty line.
TEST_F(AnswerEditorTest, CursorBehindAnAnswerEndingInColumn80) {
  const std::string text(78, 'a');
  EXPECT_EQ(ask(script({text.c_str(), "b", kBackspace, kEnter})), text);
  EXPECT_TRUE(screen.pending_wrap());
  EXPECT_EQ(display.cursor_line(), 1);
  EXPECT_EQ(display.text(2), "");
  screen.answer_new_line();
  EXPECT_EQ(screen.line(), 2);
  EXPECT_EQ(screen.column(), 1);
}

// On the window's last line an answer that ends in column 80 leaves the cursor as writing its last
// byte did, in pending wrap: nothing scrolls before a byte needs the next line.
TEST_F(AnswerEditorTest, AnswerEndingInColumn80ScrollsOnlyForTheNextByte) {
  const std::string text(78, 'a');
  EXPECT_EQ(ask(script({text.c_str(), kEnter}), 24), text);
  EXPECT_EQ(screen.scrolls(), 0u);
  EXPECT_TRUE(screen.pending_wrap());
  EXPECT_EQ(display.cursor_line(), 24);
  EXPECT_EQ(display.cursor_column(), 80);

  keys.type(text + "b").press(kBackspace).type("c").press(kEnter);
  screen.answer_new_line();
  screen.write_bytes("? ");
  EXPECT_EQ(read_answer_line(screen, keys), text + "c");
  // The second answer's "b" scrolled once; Backspace and "c" use the same cell again.
  EXPECT_EQ(screen.scrolls(), 2u);
  EXPECT_EQ(display.text(24), "c");
}

// Characters that wait in the type-ahead are taken up to 16 at a time and drawn once; such a
// group that would pass 255 bytes is refused whole, with one bell.
TEST_F(AnswerEditorTest, WaitingCharactersAreTakenInGroups) {
  keys.type("a").type_ahead("bcdefghijklmnopqrst").type("u").press(kEnter);
  EXPECT_EQ(ask({}), "abcdefghijklmnopqrstu");
  // Waits: the start, after the group of 16, after the group of 4, after "u".
  EXPECT_EQ(display.calls_of(RecordingDisplay::Kind::show_cursor).size(), 4u);
}

TEST_F(AnswerEditorTest, GroupPassing255IsRefusedWhole) {
  keys.type(std::string(250, 'a')).type("x").type_ahead("yyyyyyyyy").type("z").press(kEnter);
  EXPECT_EQ(ask({}), std::string(250, 'a') + "z");
  EXPECT_EQ(display.bells(), 1);
}

TEST_F(AnswerEditorTest, GroupEndsAtTheFirstKeyThatIsNoCharacter) {
  keys.type("a").type_ahead("bc").press_ahead(kLeft).type_ahead("X").press(kEnter);
  EXPECT_EQ(ask({}), "abX");
}

class RedirectedInputEditorTest : public AnswerEditorTest {
 protected:
  RedirectedInputEditorTest() : AnswerEditorTest(Redirection{true, false}) {}
};

// Redirected standard input is read byte by byte: no group, each byte refused on its own.
TEST_F(RedirectedInputEditorTest, BytesAreTakenOneAtATime) {
  keys.type_ahead(std::string(250, 'a') + "xyyyyyyyyy\r");
  EXPECT_EQ(ask({}), std::string(250, 'a') + "xyyyy");
  EXPECT_EQ(display.bells(), 5);
  EXPECT_EQ(display.text(4).size(), 252u - 3 * 80 + 5);
}

class FullyRedirectedEditorTest : public AnswerEditorTest {
 protected:
  FullyRedirectedEditorTest() : AnswerEditorTest(Redirection{true, true}) {}
};

TEST_F(FullyRedirectedEditorTest, NothingIsEchoed) {
  keys.type_ahead(
      "ab\x08"
      "c\r");
  EXPECT_EQ(ask({}), "ac");
  EXPECT_EQ(display.calls_of(RecordingDisplay::Kind::put).size(), 0u);
  EXPECT_EQ(out.bytes(), "? ");
}

}  // namespace
}  // namespace veskar::console
