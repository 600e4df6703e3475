// Poll the keyboard and wait for a key.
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

TEST(PollKeyboard, NothingWaitingGivesTheEmptyText) {
  ScriptedKeys keys;
  keys.type("a");  // typed later: not waiting yet
  EXPECT_EQ(poll_keyboard(keys), "");
  EXPECT_EQ(keys.left(), 1u);
}

// Each key alone in the type-ahead, and what one poll makes of it. A dropped key leaves the
// poll looking at the next key, here "z".
TEST(PollKeyboard, WhatEachKeyGives) {
  struct Poll {
    const char* what;
    Key key;
    std::optional<std::string> text;  // nullopt: dropped
  };
  using S = std::string;
  const std::vector<Poll> cases = {
      {"letter", Key::byte('a'), S("a")},
      {"Ctrl+C", Key::byte(0x03), S("\x03")},
      {"Backspace", Key::byte(0x08), S("\x08")},
      {"Enter", Key::byte(0x0D), S("\r")},
      {"Esc", Key::byte(0x1B), S("\x1b")},
      {"byte FFh", Key::byte(0xFF), S("\xff")},
      {"Ctrl+2", Key::two_byte(0x03), S("\0\x03", 2)},
      {"Shift+Tab", Key::two_byte(0x0F), S("\0\x0f", 2)},
      {"Alt+Q", Key::two_byte(0x10), S("\0\x10", 2)},
      {"Alt+P", Key::two_byte(0x19), S("\0\x19", 2)},
      {"Alt+A", Key::two_byte(0x1E), S("\0\x1e", 2)},
      {"Alt+L", Key::two_byte(0x26), S("\0\x26", 2)},
      {"Alt+Z", Key::two_byte(0x2C), S("\0\x2c", 2)},
      {"Alt+M", Key::two_byte(0x32), S("\0\x32", 2)},
      {"F1", Key::two_byte(0x3B), S("\0\x3b", 2)},
      {"F10", Key::two_byte(0x44), S("\0\x44", 2)},
      {"Home", Key::two_byte(0x47), S("\0\x47", 2)},
      {"PgUp", Key::two_byte(0x49), S("\0\x49", 2)},
      {"Left", Key::two_byte(0x4B), S("\0\x4b", 2)},
      {"Right", Key::two_byte(0x4D), S("\0\x4d", 2)},
      {"End", Key::two_byte(0x4F), S("\0\x4f", 2)},
      {"Del", Key::two_byte(0x53), S("\0\x53", 2)},
      {"Ctrl+Left", Key::two_byte(0x73), S("\0\x73", 2)},
      {"Alt+F12", Key::two_byte(0x8C), S("\0\x8c", 2)},
      {"enhanced grey Up", Key{0xE0, 0x48}, S("\0\x48", 2)},
      {"Ctrl+Break", Key::break_key(), std::nullopt},
      {"Esc scan alone", Key::two_byte(0x01), std::nullopt},
      {"Alt+[", Key::two_byte(0x1A), std::nullopt},
      {"Alt+'", Key::two_byte(0x28), std::nullopt},
      {"Alt+,", Key::two_byte(0x33), std::nullopt},
      {"Alt+Space", Key::two_byte(0x39), std::nullopt},
      {"keypad 5", Key::two_byte(0x4C), std::nullopt},
      {"keypad +", Key::two_byte(0x4E), std::nullopt},
      {"Ctrl+Up", Key::two_byte(0x8D), std::nullopt},
      {"Alt+Home", Key::two_byte(0x97), std::nullopt},
  };
  for (const Poll& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedKeys keys;
    keys.press_ahead(c.key);
    keys.type_ahead("z");
    EXPECT_EQ(poll_keyboard(keys), c.text.value_or("z"));
    EXPECT_EQ(keys.left(), c.text ? 1u : 0u);
  }
}

TEST(PollKeyboard, ExhaustedInputIsTheNormalEnd) {
  ScriptedKeys keys;
  keys.type_ahead("a").end_of_input();
  EXPECT_EQ(poll_keyboard(keys), "a");
  EXPECT_THROW(poll_keyboard(keys), NormalEndRequest);
}

TEST(WaitForKey, EndsOnTheKeysOfThePollList) {
  const std::vector<Key> enders = {Key::byte('a'),      Key::byte(0x0D),     Key::byte(0x1B),
                                   Key::two_byte(0x3B), Key::two_byte(0x48), Key::byte(0x03)};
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
  keys.ctrl_break().scan(0x8D).scan(0x01).type("a").type_ahead("bc");
  wait_for_key(keys);
  EXPECT_EQ(keys.taken(), 4u);
  EXPECT_EQ(poll_keyboard(keys), "b");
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
  keys.ctrl_break().end_of_input();
  EXPECT_THROW(wait_for_key(keys), NormalEndRequest);
}

}  // namespace
}  // namespace veskar::console
