// The key source: PC keys as the keyboard BIOS reports them, a character byte or a scan code.
#pragma once

#include <cstdint>
#include <optional>

namespace veskar::platform {

struct Key {
  std::uint8_t character = 0;  // 00h for a two-byte key
  std::uint8_t scan = 0;       // meaningful for two-byte keys only
  // A byte of redirected standard input rather than a key press: a 00h byte is then a byte like
  // any other, not the break pair.
  bool from_stream = false;

  static constexpr Key byte(std::uint8_t c) { return {c, 0}; }
  static constexpr Key two_byte(std::uint8_t scan_code) { return {0, scan_code}; }
  static constexpr Key stream_byte(std::uint8_t c) { return {c, 0, true}; }
  // Ctrl+Break arrives as the pair 00h, 00h; it is not a two-byte key.
  static constexpr Key break_key() { return {0, 0}; }

  constexpr bool is_break() const { return character == 0 && scan == 0 && !from_stream; }
  constexpr bool is_character() const { return character != 0; }
  friend constexpr bool operator==(Key, Key) = default;
};

class KeySource {
 public:
  virtual ~KeySource() = default;

  // The next key of the type-ahead. With wait set it blocks until one comes; without, it
  // returns std::nullopt at once when none is waiting. std::nullopt with wait set means the
  // input has ended (redirected standard input exhausted); ended() then says so.
  virtual std::optional<Key> take(bool wait) = 0;
  virtual bool ended() const = 0;
  // Throws away every key typed so far.
  virtual void discard() = 0;
};

}  // namespace veskar::platform
