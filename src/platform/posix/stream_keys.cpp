#include "platform/stream_keys.hpp"

#include <poll.h>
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

StreamKeys::StreamKeys(int fd) : fd_(fd) {}

// Waits for input on the descriptor and on the signal pipe, so that a signal is seen while a
// pipe is empty. False at the end of the input or when an interrupt came.
bool StreamKeys::fill() {
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {signal_fd(), POLLIN, 0}};
    const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
    const int ready = ::poll(fds, count, -1);
    if (count == 2 && (fds[1].revents & POLLIN)) drain_signal_pipe();
    check_termination();
    if (take_interrupt()) {
      interrupted_ = true;
      return false;
    }
    if (ready < 0 && errno == EINTR) continue;
    // Only the pipe was awake, for a signal taken already.
    if (ready > 0 && fds[0].revents == 0) continue;
    // Also when poll cannot watch the descriptor: read says what it has.
    const ssize_t got = ::read(fd_, buffer_, sizeof buffer_);
    if (got > 0) {
      next_ = 0;
      size_ = static_cast<std::size_t>(got);
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    ended_ = true;
    return false;
  }
}

std::optional<Key> StreamKeys::take(bool) {
  for (;;) {
    if (interrupted_ || take_interrupt()) {
      interrupted_ = false;
      return Key::break_key();
    }
    if (ended_) return std::nullopt;
    if (next_ < size_) return Key::stream_byte(buffer_[next_++]);
    fill();
  }
}

void StreamKeys::discard() {
  interrupted_ = false;
  while (take_interrupt()) {
  }
}

}  // namespace veskar::platform
