#include "console/keyboard.hpp"

#include "lifecycle/failure.hpp"

namespace veskar::console {
namespace {

using platform::Key;
namespace scan = platform::scan;

// The scan codes that the poll hands on: Ctrl+2, Shift+Tab, the Alt letters, F1 to F10, the
// cursor pad, and everything from End on up to Alt+F12 (the shifted function keys, the Ctrl
// moves, Alt with the digits, F11 and F12). Ctrl+Up and every code above Alt+F12 lie outside.
constexpr bool handed_on(std::uint8_t code) {
  return code == scan::kCtrl2 || code == scan::kShiftTab ||
         (code >= scan::kAltQ && code <= scan::kAltP) ||
         (code >= scan::kAltA && code <= scan::kAltL) ||
         (code >= scan::kAltZ && code <= scan::kAltM) ||
         (code >= scan::kF1 && code <= scan::kF10) ||
         (code >= scan::kHome && code <= scan::kPageUp) || code == scan::kLeft ||
         code == scan::kRight || (code >= scan::kEnd && code <= scan::kAltF12);
}

}  // namespace

std::optional<std::string> poll_text(Key key) {
  if (key.from_stream) return std::string(1, static_cast<char>(key.character));
  if (key.is_break()) return std::nullopt;
  if (!key.is_two_byte()) return std::string(1, static_cast<char>(key.character));
  if (!handed_on(key.scan)) return std::nullopt;
  return std::string{'\0', static_cast<char>(key.scan)};
}

// The poll is made again and again until a key gives a text, which would spin the processor:
// blocking for the next key and judging it as the poll does ends the wait on the same key.
void wait_for_key(platform::KeySource& keys) {
  for (;;) {
    const std::optional<Key> key = keys.take(true);
    if (!key) throw NormalEndRequest{};
    if (poll_text(*key)) return;
  }
}

std::optional<std::uint8_t> read_device_key(Screen& screen, platform::KeySource& keys) {
  screen.flush();
  for (;;) {
    const std::optional<Key> key = keys.take(true);
    if (!key) return std::nullopt;
    if (key->is_character()) return key->character;
  }
}

}  // namespace veskar::console
