#include "console/keyboard.hpp"

#include <optional>

#include "lifecycle/failure.hpp"

namespace veskar::console {
namespace {

using platform::Key;

// The scan codes that the poll hands on as 00h and the code: Ctrl+2, Shift+Tab, the Alt
// letters, the function keys in all their shifts, the cursor pad and the Ctrl and Alt keys up to
// Alt+F12. Ctrl+Up (8Dh) and everything above Alt+F12 lie outside the list.
constexpr bool in_poll_list(std::uint8_t scan) {
  return scan == 0x03 || scan == 0x0F || (scan >= 0x10 && scan <= 0x19) ||
         (scan >= 0x1E && scan <= 0x26) || (scan >= 0x2C && scan <= 0x32) ||
         (scan >= 0x3B && scan <= 0x44) || (scan >= 0x47 && scan <= 0x49) || scan == 0x4B ||
         scan == 0x4D || (scan >= 0x4F && scan <= 0x8C);
}

// What the poll makes of one key: its text, or nothing for a key it drops.
std::optional<std::string> poll_text(Key key) {
  // Redirected standard input: the poll returns the next byte, whatever it is.
  if (key.from_stream) return std::string(1, static_cast<char>(key.character));
  if (key.is_break()) return std::nullopt;
  const bool two_byte =
      key.scan != 0 && (key.character == 0x00 || key.character == 0xE0 || key.character == 0xF0);
  if (!two_byte) return std::string(1, static_cast<char>(key.character));
  if (!in_poll_list(key.scan)) return std::nullopt;
  return std::string{'\0', static_cast<char>(key.scan)};
}

}  // namespace

std::string poll_keyboard(platform::KeySource& keys) {
  for (;;) {
    const std::optional<Key> key = keys.take(false);
    if (!key) {
      if (keys.ended()) throw NormalEndRequest{};
      return {};
    }
    if (std::optional<std::string> text = poll_text(*key)) return std::move(*text);
  }
}

// Polling again and again would spin the processor; blocking for the next key and judging it as
// the poll does ends the wait on the same key.
void wait_for_key(platform::KeySource& keys) {
  for (;;) {
    const std::optional<Key> key = keys.take(true);
    if (!key) throw NormalEndRequest{};
    if (poll_text(*key)) return;
  }
}

}  // namespace veskar::console
