// The PC keyboard on a terminal: the bytes the terminal sends, decoded into PC keys, and the
// interrupt signal as the Ctrl+Break key, all in one type-ahead in the order they came.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

#include "platform/key_decoder.hpp"
#include "platform/keys.hpp"

namespace veskar::platform {

class TerminalKeys final : public KeySource {
 public:
  // Terminals send a key's sequence in one write; a pause this long after ESC or inside a
  // sequence ends it. Long enough for a sequence split over a network connection, short enough
  // that Esc feels immediate.
  static constexpr std::chrono::milliseconds kSequencePause{50};

  // `fd` is the terminal in raw mode (the caller keeps it open); `erase` its Backspace byte.
  TerminalKeys(int fd, std::uint8_t erase, std::chrono::milliseconds pause = kSequencePause);

  // Every wakeup looks for a termination signal first (check_termination throws then).
  std::optional<Key> take(bool wait) override;
  // The terminal has gone (end of file or an error on it).
  bool ended() const override { return ended_; }
  void discard() override;

 private:
  // Reads what the terminal has sent, waiting at most `timeout_ms` (-1: without limit) for it.
  void fill(int timeout_ms);
  void take_interrupts();

  int fd_;
  std::chrono::milliseconds pause_;
  KeyDecoder decoder_;
  std::deque<Key> keys_;
  std::chrono::steady_clock::time_point last_byte_{};
  bool ended_ = false;
};

}  // namespace veskar::platform
