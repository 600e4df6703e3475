// The Windows console itself: its modes, its keys and its display through the console's calls.
// These need a console with its screen buffers, which wine gives a program only on a terminal:
// the binary runs in a tmux pane (run_in_terminal.py).
#include "platform/windows/terminal.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/emergency_restore.hpp"
#include "platform/signals.hpp"
#include "platform/windows/api_display.hpp"
#include "platform/windows/signals.hpp"
#include "platform/windows/terminal_keys.hpp"

namespace veskar::platform {
namespace {

// Opens a console device by its name, which reaches the console even where the standard handles
// are redirected. The console needs the shared access and OPEN_EXISTING. Failure gives
// INVALID_HANDLE_VALUE, not null, so callers compare with that.
HANDLE open_console(const wchar_t* name) {
  return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

// A screen buffer of the console's that is never shown, 80 by 25.
class ScreenBuffer : public ::testing::Test {
 protected:
  void SetUp() override {
    buffer_ = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          CONSOLE_TEXTMODE_BUFFER, nullptr);
    ASSERT_NE(buffer_, INVALID_HANDLE_VALUE) << "no console";
    // The corners are inclusive, so 0 to 79 is 80 columns and 0 to 24 is 25 lines. The window is
    // set before the buffer's size because a buffer cannot be made smaller than its window.
    const SMALL_RECT window{0, 0, 79, 24};
    ASSERT_TRUE(::SetConsoleWindowInfo(buffer_, TRUE, &window));
    ASSERT_TRUE(::SetConsoleScreenBufferSize(buffer_, {80, 25}));
  }
  void TearDown() override { ::CloseHandle(buffer_); }

  // The glyphs of a line, and its attributes, as the buffer holds them.
  std::wstring text(int line, int from = 1, int count = 80) const {
    // Lines and columns count from 1 here, as in the display's calls, and the console's from 0:
    // text(25, 78, 3) reads X 77 to 79 at Y 24.
    std::wstring cells(static_cast<std::size_t>(count), L'\0');
    DWORD got = 0;
    ::ReadConsoleOutputCharacterW(buffer_, cells.data(), static_cast<DWORD>(count),
                                  {static_cast<SHORT>(from - 1), static_cast<SHORT>(line - 1)},
                                  &got);
    // A short or failed read leaves a shorter string, so a comparison fails instead of matching
    // leftover nulls.
    cells.resize(got);
    return cells;
  }
  WORD attribute(int line, int column) const {
    WORD value = 0;
    DWORD got = 0;
    ::ReadConsoleOutputAttribute(
        buffer_, &value, 1, {static_cast<SHORT>(column - 1), static_cast<SHORT>(line - 1)}, &got);
    return value;
  }
  CONSOLE_CURSOR_INFO cursor_info() const {
    CONSOLE_CURSOR_INFO info{};
    ::GetConsoleCursorInfo(buffer_, &info);
    return info;
  }
  COORD cursor() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(buffer_, &info);
    return info.dwCursorPosition;
  }
  DWORD mode() const {
    DWORD value = 0;
    ::GetConsoleMode(buffer_, &value);
    return value;
  }

  HANDLE buffer_ = INVALID_HANDLE_VALUE;
};

// Fills a line with blanks to the 80 cells that text() returns by default, so a comparison also
// proves that nothing is left after the words.
std::wstring padded(std::wstring text) {
  text.resize(80, L' ');
  return text;
}

TEST_F(ScreenBuffer, ApiDisplayDrawsTheCellsWithTheirGlyphs) {
  TerminalModes modes(nullptr, buffer_);
  ApiDisplay display(buffer_, modes);
  EXPECT_EQ(display.width(), 80);
  EXPECT_EQ(display.height(), 25);
  EXPECT_FALSE(cursor_info().bVisible) << "hidden outside questions";
  // The bytes are code page 437, not UTF-8: 0xB3 is the vertical line, 0x01 the smiling face and
  // 0x82 the e with an acute accent. Four bytes fill four cells, and the fifth cell read below is
  // still blank.
  display.put(1, 1, "A\xb3\x01\x82");
  display.put(25, 78, "end");
  EXPECT_EQ(text(1, 1, 5), L"A\u2502\u263a\u00e9 ");
  EXPECT_EQ(text(25, 78, 3), L"end");
  EXPECT_EQ(attribute(1, 2), 0x07);

  display.put(2, 1, "second");
  display.put(3, 1, "third");
  display.put(24, 1, "last of the window");
  display.scroll_up(1, 24);
  EXPECT_EQ(text(1), padded(L"second"));
  EXPECT_EQ(text(2), padded(L"third"));
  EXPECT_EQ(text(23), padded(L"last of the window"));
  EXPECT_EQ(text(24), padded(L""));
  EXPECT_EQ(text(25, 78, 3), L"end") << "the bottom line stays";
  display.scroll_up(2, 3);
  EXPECT_EQ(text(1), padded(L"second"));
  EXPECT_EQ(text(2), padded(L"")) << "the third line came up from a blank one";

  display.clear_lines(1, 23);
  EXPECT_EQ(text(1), padded(L""));
  EXPECT_EQ(text(23), padded(L""));

  display.move_cursor(4, 10);
  display.show_cursor(CursorShape::half_block);
  EXPECT_TRUE(cursor_info().bVisible);
  // The console gives the cursor's size as the percentage of the cell it fills, so a half block is
  // 50.
  EXPECT_EQ(cursor_info().dwSize, 50u);
  EXPECT_EQ(cursor().X, 9);
  EXPECT_EQ(cursor().Y, 3);
  display.show_cursor(CursorShape::underline);
  EXPECT_LT(cursor_info().dwSize, 25u);
  display.hide_cursor();
  EXPECT_FALSE(cursor_info().bVisible);
}

TEST_F(ScreenBuffer, ApiDisplayFinishBlanksTheBottomLineAndPutsTheConsoleBack) {
  // A size of 40 differs from the half block's 50 and the underline's less than 25, so finding it
  // again at the end proves that the user's cursor came back.
  const CONSOLE_CURSOR_INFO user{40, TRUE};
  ASSERT_TRUE(::SetConsoleCursorInfo(buffer_, &user));
  const DWORD before = mode();
  {
    // The scope ends before the mode is compared, so both objects are gone by then, the display
    // first because it is declared last.
    TerminalModes modes(nullptr, buffer_);
    EXPECT_EQ(mode() & ENABLE_WRAP_AT_EOL_OUTPUT, 0u) << "the screen model wraps";
    ApiDisplay display(buffer_, modes);
    display.put(25, 1, "function keys");
    display.finish(7, 3);
    // The second call names another place on purpose: if it took effect, the cursor would end at
    // 0, 0 instead of X 2, Y 6.
    display.finish(1, 1);  // once
  }
  EXPECT_EQ(text(25), padded(L""));
  EXPECT_EQ(cursor().X, 2);
  EXPECT_EQ(cursor().Y, 6);
  EXPECT_EQ(cursor_info().dwSize, 40u);
  EXPECT_TRUE(cursor_info().bVisible);
  EXPECT_EQ(mode(), before);
}

TEST_F(ScreenBuffer, ModesComeBackOnceWithTheExitBytes) {
  const DWORD before = mode();
  TerminalModes modes(nullptr, buffer_);
  // The last three bytes are the UTF-8 of one glyph, so the text fills six cells. It shows up
  // whole only if the restore writes it as UTF-8.
  set_exit_bytes("undo \xe2\x94\x82");
  ASSERT_TRUE(::SetConsoleCursorPosition(buffer_, {0, 5}));
  modes.restore();
  EXPECT_EQ(mode(), before);
  EXPECT_EQ(text(6, 1, 6), L"undo \u2502");
  // A second writing would start right after the first, in column 7, which is why the cells from
  // there on must be blank.
  modes.restore();
  EXPECT_EQ(text(6, 7, 6), L"      ") << "restored twice";
}

TEST_F(ScreenBuffer, OutputWritesUtf8AsTheConsolesCharacters) {
  TerminalModes modes(nullptr, buffer_);
  HandleOutput output(buffer_, modes);
  ASSERT_TRUE(::SetConsoleCursorPosition(buffer_, {0, 2}));
  // The result counts bytes, not characters: 3 for "caf", 2 for the accented letter, 1 for the
  // space and 3 for the face make 9, although only six cells are filled.
  EXPECT_EQ(output.write("caf\xc3\xa9 \xe2\x98\xba"), 9u);
  EXPECT_EQ(text(3, 1, 6), L"caf\u00e9 \u263a");
}

// The keys typed into the console, as the console reports them.
class TerminalInput : public ::testing::Test {
 protected:
  // The input buffer belongs to the console, not to this handle, so events left by an earlier case
  // would still be waiting. It is emptied before each case.
  void SetUp() override {
    install_signal_handlers();
    input_ = open_console(L"CONIN$");
    ASSERT_NE(input_, INVALID_HANDLE_VALUE) << "no console";
    ::FlushConsoleInputBuffer(input_);
  }
  void TearDown() override { ::CloseHandle(input_); }

  // Appends the records behind those already waiting. A failed assertion here returns only from
  // this helper, and the calling test goes on.
  void type(std::vector<INPUT_RECORD> records) {
    DWORD put = 0;
    ASSERT_TRUE(
        ::WriteConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()), &put));
    ASSERT_EQ(put, records.size());
  }
  // The scan code stays 0, so keys built here have to be recognised by their character or virtual
  // key.
  static INPUT_RECORD key(bool down, WORD virtual_key, wchar_t character, WORD repeat = 1,
                          DWORD state = 0) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    record.Event.KeyEvent.wRepeatCount = repeat;
    record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    record.Event.KeyEvent.dwControlKeyState = state;
    return record;
  }

  HANDLE input_ = INVALID_HANDLE_VALUE;
};

TEST_F(TerminalInput, KeyEventsComeInOrderAndOthersAreSkipped) {
  TerminalKeys keys(input_);
  INPUT_RECORD focus{};
  focus.EventType = FOCUS_EVENT;
  type({key(true, 'A', L'a'), key(false, 'A', L'a'), focus, key(true, 'B', L'b', 3),
        key(true, VK_SHIFT, 0, 1, SHIFT_PRESSED), key(true, VK_LEFT, 0, 1, LEFT_CTRL_PRESSED)});
  // Six records give five keys: the release, the focus event and Shift alone give none, and the
  // single B record counts three times for its repeat count of 3.
  for (Key expected : {Key::byte('a'), Key::byte('b'), Key::byte('b'), Key::byte('b'),
                       Key::two_byte(scan::kCtrlLeft)}) {
    EXPECT_EQ(keys.take(true), expected);
  }
  // With false, take does not wait: an empty buffer gives no key, and that is not the end of the
  // input.
  EXPECT_EQ(keys.take(false), std::nullopt);
  EXPECT_FALSE(keys.ended());
}

TEST_F(TerminalInput, DiscardThrowsAwayTheTypeAhead) {
  TerminalKeys keys(input_);
  // Two keys go in and one is taken, so b may already have left the console's buffer when c
  // arrives there. The discard must drop both, wherever they wait.
  type({key(true, 'A', L'a'), key(true, 'B', L'b')});
  EXPECT_EQ(keys.take(true), Key::byte('a'));
  type({key(true, 'C', L'c')});
  keys.discard();
  EXPECT_EQ(keys.take(false), std::nullopt);
  // A key typed after the discard must still arrive.
  type({key(true, 'D', L'd')});
  EXPECT_EQ(keys.take(true), Key::byte('d'));
}

// Where the console reports Ctrl+C as an event (wine's does, whatever the input mode), it is the
// key all the same, in the type-ahead.
TEST_F(TerminalInput, CtrlCEventIsTheKey) {
  TerminalKeys keys(input_);
  // Group 0 means every process on this console, this one included. The key may arrive after the
  // call returns, so the take below waits for it.
  ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  EXPECT_EQ(keys.take(true), Key::byte(key_byte::kCtrlC));
}

TEST_F(TerminalInput, BreakWhileAQuestionWaitsIsTheBreakKey) {
  TerminalKeys keys(input_);
  // While this object lives, an interrupt is a key for the question. Without it, Ctrl+Break is a
  // request to end and comes out as TerminationRequested.
  const InterruptIsBreakKey question;
  // What the handler of the console's Ctrl+Break does (wine cannot send the event itself).
  if (note_interrupt(SIGBREAK)) ::SetEvent(windows::wake_event());
  // The interrupt was noted before this wait began, so take has to find a request that is already
  // there.
  EXPECT_EQ(keys.take(true), Key::break_key());
}

}  // namespace
}  // namespace veskar::platform
