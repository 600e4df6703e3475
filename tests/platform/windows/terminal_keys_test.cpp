// The Windows console's key events as PC keys.
#include "platform/windows/terminal_keys.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace veskar::platform {
namespace {

// One console key event and the PC key it has to give. The state holds the console's control key
// bits, and an empty key means that the event gives none.
struct Event {
  const char* what;
  WORD virtual_key;
  WORD scan_code;
  wchar_t character;
  DWORD state;
  std::optional<Key> key;
};

// Builds the press of a row's key. The release is made from the same record by clearing bKeyDown,
// so both tests see identical codes and characters.
KEY_EVENT_RECORD down(const Event& e) {
  KEY_EVENT_RECORD record{};
  record.bKeyDown = TRUE;
  record.wRepeatCount = 1;
  record.wVirtualKeyCode = e.virtual_key;
  record.wVirtualScanCode = e.scan_code;
  record.uChar.UnicodeChar = e.character;
  record.dwControlKeyState = e.state;
  return record;
}

constexpr DWORD kCtrl = LEFT_CTRL_PRESSED;
constexpr DWORD kAlt = LEFT_ALT_PRESSED;
constexpr DWORD kShift = SHIFT_PRESSED;
// Windows reports AltGr as the right Alt together with a left Ctrl, so this state alone looks like
// Ctrl+Alt; the character in the event is what shows that something was typed.
constexpr DWORD kAltGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;

// The function may share its name with the scope of the scan constants: a name before :: is looked
// up only among scopes and types, so scan(scan::kUp) finds both.
Key scan(std::uint8_t code) {
  return Key::two_byte(code);
}
Key chr(std::uint8_t byte) {
  return Key::byte(byte);
}

// The rows fix which field decides. Without Alt, a character gives its code page 437 byte, so
// U+00E9 gives 0x82, and a character the page lacks gives no key. With Alt, the key's place
// decides: scan code 0x10 is Alt+Q even where the character is an a. AltGr with a character goes
// by the character again, so the same scan code gives @. Arrows and function keys have no
// character, and Ctrl, Shift or Alt picks among their codes.
const std::vector<Event> kEvents = {
    {"a letter", 'A', 0x1E, L'a', 0, chr('a')},
    {"a capital", 'A', 0x1E, L'A', kShift, chr('A')},
    {"the keypad's 5 with Num Lock", VK_NUMPAD5, 0x4C, L'5', NUMLOCK_ON, chr('5')},
    {"Enter", VK_RETURN, 0x1C, L'\r', 0, chr(key_byte::kEnter)},
    {"Ctrl+Enter", VK_RETURN, 0x1C, L'\n', kCtrl, chr(key_byte::kCtrlJ)},
    {"Backspace", VK_BACK, 0x0E, L'\b', 0, chr(key_byte::kBackspace)},
    {"Ctrl+Backspace, the reverse of a terminal's", VK_BACK, 0x0E, 0x7F, kCtrl,
     chr(key_byte::kCtrlBackspace)},
    {"Tab", VK_TAB, 0x0F, L'\t', 0, chr(key_byte::kTab)},
    {"Esc", VK_ESCAPE, 0x01, 0x1B, 0, chr(key_byte::kEsc)},
    {"Esc without its character, as wine gives it", VK_ESCAPE, 0x01, 0, 0, chr(key_byte::kEsc)},
    {"Ctrl+A", 'A', 0x1E, 0x01, kCtrl, chr(0x01)},
    {"Ctrl+C where the console reports it as a key", 'C', 0x2E, 0x03, kCtrl, chr(key_byte::kCtrlC)},
    {"Ctrl+2, the NUL key", '2', 0x03, 0, kCtrl, scan(scan::kCtrl2)},
    {"Up", VK_UP, 0x48, 0, ENHANCED_KEY, scan(scan::kUp)},
    {"Shift+Up is Up", VK_UP, 0x48, 0, ENHANCED_KEY | kShift, scan(scan::kUp)},
    {"Ctrl+Left", VK_LEFT, 0x4B, 0, ENHANCED_KEY | kCtrl, scan(scan::kCtrlLeft)},
    {"Ctrl+Right with the right Ctrl", VK_RIGHT, 0x4D, 0, ENHANCED_KEY | RIGHT_CTRL_PRESSED,
     scan(scan::kCtrlRight)},
    {"Ctrl+End", VK_END, 0x4F, 0, ENHANCED_KEY | kCtrl, scan(scan::kCtrlEnd)},
    {"Home on the keypad without Num Lock", VK_HOME, 0x47, 0, 0, scan(scan::kHome)},
    {"Alt+Home", VK_HOME, 0x47, 0, ENHANCED_KEY | kAlt, scan(scan::kAltHome)},
    {"Ins", VK_INSERT, 0x52, 0, ENHANCED_KEY, scan(scan::kInsert)},
    {"Del", VK_DELETE, 0x53, 0, ENHANCED_KEY, scan(scan::kDelete)},
    {"PgDn", VK_NEXT, 0x51, 0, ENHANCED_KEY, scan(scan::kPageDown)},
    {"F1", VK_F1, 0x3B, 0, 0, scan(scan::kF1)},
    {"Shift+F1", VK_F1, 0x3B, 0, kShift, scan(scan::kShiftF1)},
    {"Alt+F4", VK_F4, 0x3E, 0, kAlt, scan(scan::kAltF4)},
    {"F11", VK_F11, 0x57, 0, 0, scan(scan::kF11)},
    {"Ctrl+F12", VK_F12, 0x58, 0, kCtrl, scan(scan::kCtrlF12)},
    {"Shift+Tab", VK_TAB, 0x0F, L'\t', kShift, scan(scan::kShiftTab)},
    {"Alt+Q by the key's place", 'Q', 0x10, L'q', kAlt, scan(scan::kAltQ)},
    {"Alt on the key of A on an AZERTY keyboard", 'Q', 0x10, L'a', kAlt, scan(scan::kAltQ)},
    {"Alt+M", 'M', 0x32, L'm', kAlt, scan(scan::kAltM)},
    {"Alt+1", '1', 0x02, L'1', kAlt, scan(scan::kAlt1)},
    {"Alt+=", VK_OEM_PLUS, 0x0D, L'=', kAlt, scan(scan::kAltEquals)},
    {"Alt wins over Ctrl", 'Q', 0x10, 0, kAlt | RIGHT_CTRL_PRESSED, scan(scan::kAltQ)},
    {"AltGr with a character types it", 'Q', 0x10, L'@', kAltGr, chr('@')},
    {"Alt+Enter has no code", VK_RETURN, 0x1C, L'\r', kAlt, std::nullopt},
    {"a glyph of code page 437", 'E', 0x12, L'\u00e9', 0, chr(0x82)},
    {"a box-drawing glyph", 0, 0, L'\u2502', 0, chr(0xB3)},
    {"a glyph code page 437 lacks", 'E', 0x12, L'\u20ac', kAltGr, std::nullopt},
    {"half of a surrogate pair", 0, 0, 0xD83D, 0, std::nullopt},
    {"Shift alone", VK_SHIFT, 0x2A, 0, kShift, std::nullopt},
    {"Ctrl+Break, an event of its own", VK_CANCEL, 0x46, 0, kCtrl, std::nullopt},
};

// Each row is compared as an optional, so a row without a key fails if the event gives any key at
// all.
TEST(ConsoleKeyEvents, ArePcKeys) {
  for (const Event& e : kEvents) {
    SCOPED_TRACE(e.what);
    EXPECT_EQ(pc_key_of(down(e)), e.key);
  }
}

// A release carries the same codes and character as its press. If it were not told apart by
// bKeyDown, one keystroke would count twice.
TEST(ConsoleKeyEvents, ReleasesAreNoKeys) {
  for (const Event& e : kEvents) {
    SCOPED_TRACE(e.what);
    KEY_EVENT_RECORD up = down(e);
    up.bKeyDown = FALSE;
    EXPECT_EQ(pc_key_of(up), std::nullopt);
  }
}

}  // namespace
}  // namespace veskar::platform
