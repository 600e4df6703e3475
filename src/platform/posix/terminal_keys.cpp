/*
 * Turns each wait on the terminal into at most one read for the decoder, queuing pending
 * interrupts as break keys ahead of the bytes that read brings.
 */
#include "platform/posix/terminal_keys.hpp"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/signals.hpp"
#include "platform/signals.hpp"

namespace veskar::platform {

TerminalKeys::TerminalKeys(int fd, std::uint8_t erase, std::chrono::milliseconds pause,
                           const TypedBytes& typed)
    : DecodedKeys(erase, pause, typed), fd_(fd) {}

void TerminalKeys::fill(int timeout_ms) {
  const Readiness ready = wait_for_input(fd_, timeout_ms);
  safe_point();
  while (take_interrupt()) push_key(Key::break_key());
  if (ready == Readiness::failed) {
    end();
  } else if (ready == Readiness::input) {
    std::uint8_t bytes[256];
    // A hang-up or error also counts as input: read then gives 0 or an errno that ends the keys,
    // while EINTR and EAGAIN leave them open.
    const ssize_t got = ::read(fd_, bytes, sizeof bytes);
    if (got > 0) {
      received(bytes, static_cast<std::size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      end();
    }
  }
}

void TerminalKeys::discard() {
  DecodedKeys::discard();
  ::tcflush(fd_, TCIFLUSH);
  while (take_interrupt()) {
  }
}

}  // namespace veskar::platform
