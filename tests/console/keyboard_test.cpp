// The keyboard outside the answer editor: the poll of one key, the wait for a key, the keyboard
// device.
#include "console/keyboard.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/answer_editor.hpp"
#include "lifecycle/failure.hpp"
#include "support/recording_display.hpp"
#include "support/scripted_keys.hpp"

namespace veskar::console {
namespace {

using platform::Key;
using testing::ScriptedKeys;
namespace key_byte = platform::key_byte;
namespace scan = platform::scan;

// Each key alone in the type-ahead: what a poll makes of it, and whether the wait for a key ends
// on it. A dropped key leaves the wait looking at the next key, here "z".
TEST(PollText, WhatEachKeyGivesAndWhetherTheWaitEndsOnIt) {
  struct Poll {
    const char* what;
    Key key;
    std::optional<std::string> text;  // nullopt: dropped
  };
  using S = std::string;
  const std::vector<Poll> cases = {
      {"letter", Key::byte('a'), S("a")},
      {"Ctrl+C", Key::byte(key_byte::kCtrlC), S("\x03")},
      {"Backspace", Key::byte(key_byte::kBackspace), S("\x08")},
      {"Enter", Key::byte(key_byte::kEnter), S("\r")},
      {"Esc", Key::byte(key_byte::kEsc), S("\x1b")},
      {"byte FFh", Key::byte(0xFF), S("\xff")},
      {"byte 00h of redirected standard input", Key::stream_byte(0x00), S("\0", 1)},
      {"Ctrl+2", Key::two_byte(scan::kCtrl2), S("\0\x03", 2)},
      {"Shift+Tab", Key::two_byte(scan::kShiftTab), S("\0\x0f", 2)},
      {"Alt+Q", Key::two_byte(scan::kAltQ), S("\0\x10", 2)},
      {"Alt+P", Key::two_byte(scan::kAltP), S("\0\x19", 2)},
      {"Alt+A", Key::two_byte(scan::kAltA), S("\0\x1e", 2)},
      {"Alt+L", Key::two_byte(scan::kAltL), S("\0\x26", 2)},
      {"Alt+Z", Key::two_byte(scan::kAltZ), S("\0\x2c", 2)},
      {"Alt+M", Key::two_byte(scan::kAltM), S("\0\x32", 2)},
      {"F1", Key::two_byte(scan::kF1), S("\0\x3b", 2)},
      {"F10", Key::two_byte(scan::kF10), S("\0\x44", 2)},
      {"Home", Key::two_byte(scan::kHome), S("\0\x47", 2)},
      {"PgUp", Key::two_byte(scan::kPageUp), S("\0\x49", 2)},
      {"Left", Key::two_byte(scan::kLeft), S("\0\x4b", 2)},
      {"Right", Key::two_byte(scan::kRight), S("\0\x4d", 2)},
      {"End", Key::two_byte(scan::kEnd), S("\0\x4f", 2)},
      {"Del", Key::two_byte(scan::kDelete), S("\0\x53", 2)},
      {"Ctrl+Left", Key::two_byte(scan::kCtrlLeft), S("\0\x73", 2)},
      {"Alt+F12", Key::two_byte(scan::kAltF12), S("\0\x8c", 2)},
      {"enhanced grey Up", Key{key_byte::kGreyKey, scan::kUp}, S("\0\x48", 2)},
      {"Ctrl+Break", Key::break_key(), std::nullopt},
      {"Alt+Esc", Key::two_byte(scan::kAltEsc), std::nullopt},
      {"Alt+[", Key::two_byte(scan::kAltLeftBracket), std::nullopt},
      {"Alt+'", Key::two_byte(scan::kAltApostrophe), std::nullopt},
      {"Alt+,", Key::two_byte(scan::kAltComma), std::nullopt},
      {"Space with no character", Key::two_byte(scan::kSpace), std::nullopt},
      {"keypad 5", Key::two_byte(scan::kKeypad5), std::nullopt},
      {"Alt with keypad +", Key::two_byte(scan::kAltKeypadPlus), std::nullopt},
      {"Ctrl+Up", Key::two_byte(scan::kCtrlUp), std::nullopt},
      {"Alt+Home", Key::two_byte(scan::kAltHome), std::nullopt},
  };
  for (const Poll& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(poll_text(c.key), c.text);
    ScriptedKeys keys;
    keys.press_ahead(c.key);
    keys.type_ahead("z");
    wait_for_key(keys);
    EXPECT_EQ(keys.left(), c.text ? 1u : 0u);
  }
}

TEST(WaitForKey, EndsOnTheKeysOfThePollList) {
  const std::vector<Key> enders = {
      Key::byte('a'),           Key::byte(key_byte::kEnter), Key::byte(key_byte::kEsc),
      Key::two_byte(scan::kF1), Key::two_byte(scan::kUp),    Key::byte(key_byte::kCtrlC)};
  for (Key key : enders) {
    SCOPED_TRACE(::testing::Message() << int(key.character) << ":" << int(key.scan));
    ScriptedKeys keys;
    keys.press(key).type("b");
    wait_for_key(keys);
    EXPECT_EQ(keys.left(), 1u);
  }
}

// Ctrl+Break and a two-byte key outside the list are taken and dropped; the wait goes on to the
// next key, and keys typed ahead behind that one stay for the questions.
TEST(WaitForKey, PassesOverCtrlBreakAndKeysOutsideTheList) {
  ScriptedKeys keys;
  keys.ctrl_break().scan(scan::kCtrlUp).scan(scan::kAltEsc).type("a").type_ahead("bc");
  wait_for_key(keys);
  EXPECT_EQ(keys.taken(), 4u);
  EXPECT_EQ(keys.take(false), Key::byte('b'));
}

TEST(WaitForKey, KeyTypedAheadEndsItAndTheNextIsTheAnswersFirstByte) {
  testing::RecordingDisplay display;
  testing::RecordingSink out;
  Screen screen(display, out, {});
  ScriptedKeys keys;
  keys.type_ahead("xy").type("z\r");
  wait_for_key(keys);
  EXPECT_EQ(read_answer_line(screen, keys), "yz");
}

TEST(WaitForKey, ExhaustedInputIsTheNormalEnd) {
  ScriptedKeys keys;
  keys.type_ahead("a").ctrl_break().end_of_input();
  wait_for_key(keys);
  EXPECT_THROW(wait_for_key(keys), NormalEndRequest);
}

// The keyboard device reads character keys only, after what was drawn has been shown.
TEST(ReadDeviceKey, TakesTheNextCharacterKeyAfterTheScreenIsShown) {
  testing::RecordingDisplay display;
  testing::RecordingSink out;
  Screen screen(display, out, {});
  ScriptedKeys keys;
  keys.scan(scan::kLeft)
      .ctrl_break()
      .press(Key{key_byte::kGreyKey, scan::kUp})
      .type("x")
      .scan(scan::kUp)
      .type("\r")
      .end_of_input();
  screen.write_bytes("shown");
  EXPECT_EQ(read_device_key(screen, keys), 'x');
  EXPECT_EQ(display.flushes(), 1);
  EXPECT_EQ(read_device_key(screen, keys), key_byte::kEnter);
  EXPECT_EQ(read_device_key(screen, keys), std::nullopt);
}

}  // namespace
}  // namespace veskar::console
