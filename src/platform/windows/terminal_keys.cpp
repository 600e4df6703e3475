#include "platform/windows/terminal_keys.hpp"

#include <algorithm>
#include <array>

#include "platform/cp437.hpp"
#include "platform/named_keys.hpp"
#include "platform/signals.hpp"
#include "platform/windows/signals.hpp"

namespace veskar::platform {
namespace {

std::optional<NamedKey> named_of(WORD virtual_key) {
  switch (virtual_key) {
    case VK_UP:
      return NamedKey::up;
    case VK_DOWN:
      return NamedKey::down;
    case VK_RIGHT:
      return NamedKey::right;
    case VK_LEFT:
      return NamedKey::left;
    case VK_HOME:
      return NamedKey::home;
    case VK_END:
      return NamedKey::end;
    case VK_INSERT:
      return NamedKey::insert;
    case VK_DELETE:
      return NamedKey::del;
    case VK_PRIOR:
      return NamedKey::page_up;
    case VK_NEXT:
      return NamedKey::page_down;
    default:
      if (virtual_key >= VK_F1 && virtual_key <= VK_F12) {
        return static_cast<NamedKey>(static_cast<int>(NamedKey::f1) + (virtual_key - VK_F1));
      }
      return std::nullopt;
  }
}

// The keyboard's own codes of the keys of the digit row, 1 to 0, "-" and "=".
constexpr WORD kDigitRowFirst = 0x02;
constexpr WORD kDigitRowLast = 0x0D;

// Alt with a letter or a digit: the PC gives the letters the code of their key, wherever the
// keyboard's layout puts them (Alt+Q is the key's code), and the digit row the codes from Alt+1
// on.
std::optional<Key> alt_key(WORD scan_code) {
  const bool letter = (scan_code >= scan::kAltQ && scan_code <= scan::kAltP) ||
                      (scan_code >= scan::kAltA && scan_code <= scan::kAltL) ||
                      (scan_code >= scan::kAltZ && scan_code <= scan::kAltM);
  if (letter) return Key::two_byte(static_cast<std::uint8_t>(scan_code));
  if (scan_code >= kDigitRowFirst && scan_code <= kDigitRowLast) {
    return Key::two_byte(static_cast<std::uint8_t>(scan::kAlt1 + (scan_code - kDigitRowFirst)));
  }
  return std::nullopt;
}

}  // namespace

std::optional<Key> pc_key_of(const KEY_EVENT_RECORD& event) {
  if (!event.bKeyDown) return std::nullopt;
  const DWORD state = event.dwControlKeyState;
  const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  const bool shift = (state & SHIFT_PRESSED) != 0;
  const wchar_t character = event.uChar.UnicodeChar;
  const WORD key = event.wVirtualKeyCode;
  // Ctrl+Break reaches the program as an event of its own.
  if (key == VK_CANCEL) return std::nullopt;
  if (const std::optional<NamedKey> named = named_of(key)) {
    return named_key(*named, (shift ? modifier::kShift : 0u) | (alt ? modifier::kAlt : 0u) |
                                 (ctrl ? modifier::kCtrl : 0u));
  }
  if (key == VK_TAB && shift && !alt && !ctrl) return named_key(NamedKey::back_tab, 0);
  // Alt with Ctrl and a character is AltGr on the keyboards that have it: the character typed.
  if (alt && !(ctrl && character != 0)) return alt_key(event.wVirtualScanCode);
  if (ctrl && key == '2') return Key::two_byte(scan::kCtrl2);
  if (character == 0) {
    // Not every console gives these keys their character (wine's gives Esc none).
    switch (key) {
      case VK_ESCAPE:
        return Key::byte(key_byte::kEsc);
      case VK_RETURN:
        return Key::byte(ctrl ? key_byte::kCtrlJ : key_byte::kEnter);
      case VK_BACK:
        return Key::byte(ctrl ? key_byte::kCtrlBackspace : key_byte::kBackspace);
      case VK_TAB:
        return Key::byte(key_byte::kTab);
      default:
        return std::nullopt;
    }
  }
  if (character >= 0xD800 && character <= 0xDFFF) return std::nullopt;
  if (character < 0x80) return Key::byte(static_cast<std::uint8_t>(character));
  // A typed glyph is the code page 437 byte that has it.
  if (const std::uint8_t byte = cp437_byte(character); byte != 0) return Key::byte(byte);
  return std::nullopt;
}

TerminalKeys::TerminalKeys(HANDLE input) : input_(input) {
  windows::set_ctrl_c_is_key(true);
}

TerminalKeys::~TerminalKeys() {
  windows::set_ctrl_c_is_key(false);
}

std::optional<Key> TerminalKeys::take(bool wait) {
  bool looked = false;
  while (keys_.empty() && !ended_ && (wait || !looked)) {
    fill(wait);
    looked = true;
  }
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void TerminalKeys::fill(bool wait) {
  const std::array<HANDLE, 2> handles{input_, windows::wake_event()};
  const DWORD count = handles[1] != nullptr ? 2 : 1;
  const DWORD woke = ::WaitForMultipleObjects(count, handles.data(), FALSE, wait ? INFINITE : 0);
  safe_point();
  while (take_interrupt()) keys_.push_back(Key::break_key());
  for (int n = windows::take_ctrl_c_keys(); n > 0; --n)
    keys_.push_back(Key::byte(key_byte::kCtrlC));
  DWORD waiting = 0;
  if (woke == WAIT_FAILED || !::GetNumberOfConsoleInputEvents(input_, &waiting)) {
    ended_ = true;
    return;
  }
  if (waiting == 0) return;
  std::array<INPUT_RECORD, 64> records{};
  DWORD got = 0;
  if (!::ReadConsoleInputW(input_, records.data(),
                           std::min<DWORD>(waiting, static_cast<DWORD>(records.size())), &got)) {
    ended_ = true;
    return;
  }
  for (DWORD i = 0; i < got; ++i) {
    const INPUT_RECORD& record = records[i];
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      // The window changed its size: the screen, of the size found at start, is drawn again,
      // as much of it as the window now holds.
      note_redraw();
    } else if (record.EventType == KEY_EVENT) {
      if (const std::optional<Key> key = pc_key_of(record.Event.KeyEvent)) {
        for (WORD n = std::max<WORD>(record.Event.KeyEvent.wRepeatCount, 1); n > 0; --n) {
          keys_.push_back(*key);
        }
      }
    }
  }
  safe_point();
}

void TerminalKeys::discard() {
  keys_.clear();
  ::FlushConsoleInputBuffer(input_);
  while (take_interrupt()) {
  }
  windows::take_ctrl_c_keys();
}

}  // namespace veskar::platform
