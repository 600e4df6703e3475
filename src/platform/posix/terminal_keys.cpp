#include "platform/terminal_keys.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/signals.hpp"

namespace veskar::platform {
namespace {

// The pipe only wakes the poll; the signals themselves are in flags. It is emptied before the
// flags are looked at, so a signal coming in between wakes the next poll.
void drain_signal_pipe() {
  char bytes[64];
  while (::read(signal_fd(), bytes, sizeof bytes) > 0) {
  }
}

}  // namespace

TerminalKeys::TerminalKeys(int fd, std::uint8_t erase, std::chrono::milliseconds pause)
    : DecodedKeys(erase, pause), fd_(fd) {}

void TerminalKeys::take_interrupts() {
  while (take_interrupt()) push_key(Key::break_key());
}

void TerminalKeys::fill(int timeout_ms) {
  pollfd fds[2] = {{fd_, POLLIN, 0}, {signal_fd(), POLLIN, 0}};
  const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
  const int ready = ::poll(fds, count, timeout_ms);
  const int poll_error = ready < 0 ? errno : 0;  // the safe point below may change errno
  if (count == 2 && (fds[1].revents & POLLIN)) drain_signal_pipe();
  check_termination();
  take_interrupts();
  if (ready < 0 && poll_error != EINTR) {
    end();
    return;
  }
  if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
    std::uint8_t bytes[256];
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
