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
    : fd_(fd), pause_(pause), decoder_(erase) {}

void TerminalKeys::take_interrupts() {
  while (take_interrupt()) {
    // Keys decoded before the signal came stay ahead of it.
    while (auto key = decoder_.next()) keys_.push_back(*key);
    keys_.push_back(Key::break_key());
  }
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
    ended_ = true;
    return;
  }
  if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
    std::uint8_t bytes[256];
    const ssize_t got = ::read(fd_, bytes, sizeof bytes);
    if (got > 0) {
      for (ssize_t i = 0; i < got; ++i) decoder_.feed(bytes[i]);
      last_byte_ = std::chrono::steady_clock::now();
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      ended_ = true;
    }
  }
  // A sequence begun and paused long enough stands as what it is.
  if (decoder_.mid_sequence() && std::chrono::steady_clock::now() - last_byte_ >= pause_) {
    decoder_.timeout();
  }
  while (auto key = decoder_.next()) keys_.push_back(*key);
}

std::optional<Key> TerminalKeys::take(bool wait) {
  // Without waiting: one look at what has come. Waiting: block until a key is decoded, with a
  // deadline only while a sequence is begun.
  bool looked = false;
  while (keys_.empty() && !ended_) {
    if (!wait && looked) {
      // Nothing more has come, and an Esc that may begin a sequence has to wait its pause.
      break;
    }
    int timeout_ms = wait ? -1 : 0;
    if (wait && decoder_.mid_sequence()) {
      const auto left = pause_ - std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - last_byte_);
      timeout_ms = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
    fill(timeout_ms);
    looked = true;
  }
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void TerminalKeys::discard() {
  keys_.clear();
  decoder_.reset();
  ::tcflush(fd_, TCIFLUSH);
  while (take_interrupt()) {
  }
}

}  // namespace veskar::platform
