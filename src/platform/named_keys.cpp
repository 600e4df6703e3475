#include "platform/named_keys.hpp"

#include <array>
#include <cstddef>

namespace veskar::platform {
namespace {

// The scan codes of one key alone and with Shift, Ctrl and Alt; 0 where the PC keyboard gives
// the key no code of its own (the key is then dropped). Shift with a cursor key gives the plain
// key, as on a PC with Num Lock off.
struct Codes {
  NamedKey named;  // the row's key, which is also its place in the table
  std::uint8_t plain, shift, ctrl, alt;
};

constexpr std::array<Codes, kNamedKeys> kCodes = {{
    {NamedKey::up, scan::kUp, scan::kUp, scan::kCtrlUp, scan::kAltUp},
    {NamedKey::down, scan::kDown, scan::kDown, scan::kCtrlDown, scan::kAltDown},
    {NamedKey::right, scan::kRight, scan::kRight, scan::kCtrlRight, scan::kAltRight},
    {NamedKey::left, scan::kLeft, scan::kLeft, scan::kCtrlLeft, scan::kAltLeft},
    {NamedKey::home, scan::kHome, scan::kHome, scan::kCtrlHome, scan::kAltHome},
    {NamedKey::end, scan::kEnd, scan::kEnd, scan::kCtrlEnd, scan::kAltEnd},
    {NamedKey::insert, scan::kInsert, scan::kInsert, scan::kCtrlInsert, scan::kAltInsert},
    {NamedKey::del, scan::kDelete, scan::kDelete, scan::kCtrlDelete, scan::kAltDelete},
    {NamedKey::page_up, scan::kPageUp, scan::kPageUp, scan::kCtrlPageUp, scan::kAltPageUp},
    {NamedKey::page_down, scan::kPageDown, scan::kPageDown, scan::kCtrlPageDown,
     scan::kAltPageDown},
    {NamedKey::f1, scan::kF1, scan::kShiftF1, scan::kCtrlF1, scan::kAltF1},
    {NamedKey::f2, scan::kF2, scan::kShiftF2, scan::kCtrlF2, scan::kAltF2},
    {NamedKey::f3, scan::kF3, scan::kShiftF3, scan::kCtrlF3, scan::kAltF3},
    {NamedKey::f4, scan::kF4, scan::kShiftF4, scan::kCtrlF4, scan::kAltF4},
    {NamedKey::f5, scan::kF5, scan::kShiftF5, scan::kCtrlF5, scan::kAltF5},
    {NamedKey::f6, scan::kF6, scan::kShiftF6, scan::kCtrlF6, scan::kAltF6},
    {NamedKey::f7, scan::kF7, scan::kShiftF7, scan::kCtrlF7, scan::kAltF7},
    {NamedKey::f8, scan::kF8, scan::kShiftF8, scan::kCtrlF8, scan::kAltF8},
    {NamedKey::f9, scan::kF9, scan::kShiftF9, scan::kCtrlF9, scan::kAltF9},
    {NamedKey::f10, scan::kF10, scan::kShiftF10, scan::kCtrlF10, scan::kAltF10},
    {NamedKey::f11, scan::kF11, scan::kShiftF11, scan::kCtrlF11, scan::kAltF11},
    {NamedKey::f12, scan::kF12, scan::kShiftF12, scan::kCtrlF12, scan::kAltF12},
    {NamedKey::back_tab, scan::kShiftTab, 0, 0, 0},
}};

// Each row stands where its key's enumerator says, so that a key inserted, removed or moved in the
// enum without its row does not compile.
constexpr bool rows_follow_the_enum() {
  for (std::size_t row = 0; row < kCodes.size(); ++row) {
    if (static_cast<std::size_t>(kCodes[row].named) != row) return false;
  }
  return true;
}
static_assert(rows_follow_the_enum(), "a row of kCodes stands where another key's belongs");

// xterm's modifier parameter is 1 plus the bits Shift 1, Alt 2, Ctrl 4 (Meta 8). The PC BIOS
// looks at Alt first, then Ctrl, then Shift, so one code wins when several are held.
using modifier::kAlt;
using modifier::kCtrl;
using modifier::kShift;

}  // namespace

std::optional<Key> named_key(NamedKey named, unsigned modifiers) {
  const Codes& codes = kCodes[static_cast<std::size_t>(named)];
  const std::uint8_t code = (modifiers & kAlt)     ? codes.alt
                            : (modifiers & kCtrl)  ? codes.ctrl
                            : (modifiers & kShift) ? codes.shift
                                                   : codes.plain;
  if (code == 0) return std::nullopt;
  return Key::two_byte(code);
}

}  // namespace veskar::platform
