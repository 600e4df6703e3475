// The PC keyboard on a terminal: the bytes the terminal sends, decoded into PC keys, and the
// interrupt signal as the Ctrl+Break key, all in one type-ahead in the order they came.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/decoded_keys.hpp"

namespace veskar::platform {

class TerminalKeys final : public DecodedKeys {
 public:
  // `fd` is the terminal in raw mode (the caller keeps it open); `erase` its Backspace byte;
  // `typed` what its bytes from 80h up stand for. Every wakeup looks for a termination signal
  // first (safe_point throws then).
  TerminalKeys(int fd, std::uint8_t erase, std::chrono::milliseconds pause = kSequencePause,
               const TypedBytes& typed = {});

  void discard() override;

 private:
  void fill(int timeout_ms) override;

  int fd_;
};

}  // namespace veskar::platform
