// Terminal bytes to PC keys. The decoder knows the byte sequences that xterm (cursor keys in
// normal and application mode), VTE, tmux, rxvt and the Linux console send for the keys of the
// PC keyboard, and gives each key the scan code the PC BIOS reports for it. It keeps no clock:
// the caller says when the pause after a byte has lasted long enough (timeout()), which is how a
// lone Esc is told from the start of a sequence.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "platform/keys.hpp"
#include "platform/named_keys.hpp"

namespace veskar::platform {

// What the terminal's bytes from 80h up stand for. In a UTF-8 terminal (the default) they spell
// characters in UTF-8, which become the code page 437 bytes of their glyphs. In a terminal of a
// single-byte set each is a character of its own: the table gives the code page 437 byte it
// stands for, 0 where code page 437 has none (the byte is dropped, as an invalid UTF-8 byte is).
// The bytes below 80h are the keys and sequences of every set alike and are never looked up.
class TypedBytes {
 public:
  TypedBytes() = default;
  static TypedBytes single_byte(const std::array<std::uint8_t, 256>& cp437) {
    TypedBytes typed;
    typed.utf8_ = false;
    typed.cp437_ = cp437;
    return typed;
  }

  bool utf8() const { return utf8_; }
  std::uint8_t cp437(std::uint8_t byte) const { return cp437_[byte]; }

 private:
  bool utf8_ = true;
  std::array<std::uint8_t, 256> cp437_{};
};

class KeyDecoder {
 public:
  // Longer sequences are no key of any terminal: the rest is consumed through its final byte
  // and dropped with it, and the decoder keeps no more of it than this.
  static constexpr std::size_t kMaxSequence = 32;

  // `erase` is the terminal's Backspace byte (its VERASE, normally 7Fh); it becomes the PC
  // Backspace 08h. `typed` is what the bytes from 80h up stand for.
  explicit KeyDecoder(std::uint8_t erase = 0x7F, const TypedBytes& typed = {});

  void feed(std::uint8_t byte);
  // The pause after the last byte was long enough: a sequence begun stands as what it is so far
  // (ESC alone is Esc; an unfinished sequence is dropped).
  void timeout();
  // In the middle of a sequence: the caller should wait a little for more, then call timeout().
  bool mid_sequence() const { return state_ != State::ground; }

  // The next decoded key, in the order the bytes came.
  std::optional<Key> next();
  bool has_key() const { return !keys_.empty(); }
  // Forgets decoded keys and any sequence begun.
  void reset();

 private:
  // skip: a sequence grown past the cap, consumed up to its final byte and dropped.
  enum class State : std::uint8_t { ground, escape, csi, csi_bracket, ss3, skip, utf8 };

  void ground(std::uint8_t byte);
  void finish_csi(std::uint8_t final_byte);
  void finish_ss3(std::uint8_t final_byte);
  void finish_utf8();
  void emit(Key key) { keys_.push_back(key); }
  void start_over() {
    state_ = State::ground;
    params_.clear();
  }

  std::uint8_t erase_;
  TypedBytes typed_;
  State state_ = State::ground;
  std::string params_;  // parameter and intermediate bytes of the sequence so far
  char32_t code_point_ = 0;
  char32_t utf8_least_ = 0;  // the least code point of a form of this length
  int utf8_left_ = 0;
  std::deque<Key> keys_;
};

}  // namespace veskar::platform
