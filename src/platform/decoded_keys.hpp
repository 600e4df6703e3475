// The type-ahead of a terminal's keys: the bytes it sends, decoded into PC keys in the order they
// came. A terminal sends a key's sequence in one write; a pause after ESC or inside a sequence
// ends it, which is how a lone Esc is told from the start of a sequence. The host says how bytes
// arrive (fill); the type-ahead keeps the clock.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "platform/key_decoder.hpp"
#include "platform/keys.hpp"

namespace veskar::platform {

class DecodedKeys : public KeySource {
 public:
  // Long enough for a sequence split over a network connection, short enough that Esc feels
  // immediate.
  static constexpr std::chrono::milliseconds kSequencePause{50};

  std::optional<Key> take(bool wait) override;
  // The terminal has gone (end of file or an error on it).
  bool ended() const override { return ended_; }
  // Forgets the keys decoded and any sequence begun; the host forgets what it holds unread.
  void discard() override;

 protected:
  // `erase` is the terminal's Backspace byte; `typed` what its bytes from 80h up stand for.
  DecodedKeys(std::uint8_t erase, std::chrono::milliseconds pause, const TypedBytes& typed = {});

  // Takes in what the terminal has sent (through received()), waiting at most `timeout_ms` for it
  // (-1: without limit, 0: not at all).
  virtual void fill(int timeout_ms) = 0;
  void received(const std::uint8_t* bytes, std::size_t count);
  // The host knows that the bytes of a key end here: a sequence begun stands as what it is, as
  // after the pause.
  void end_of_sequence();
  // A key from outside the byte stream (the break key of an interrupt signal): the keys decoded
  // before it came stay ahead of it.
  void push_key(Key key);
  void end() { ended_ = true; }

 private:
  void settle();

  std::chrono::milliseconds pause_;
  KeyDecoder decoder_;
  std::deque<Key> keys_;
  std::chrono::steady_clock::time_point last_byte_{};
  bool ended_ = false;
};

}  // namespace veskar::platform
