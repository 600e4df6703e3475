#include "platform/posix/byte_sink.hpp"

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/signals.hpp"

namespace veskar::platform {
namespace {

// Whether the descriptor takes bytes within the wait.
bool takes_bytes_within(int fd, std::chrono::milliseconds wait) noexcept {
  using std::chrono::steady_clock;
  const steady_clock::time_point give_up_at = steady_clock::now() + wait;
  while (wait.count() > 0) {
    pollfd out{fd, POLLOUT, 0};
    const int ready = ::poll(&out, 1, static_cast<int>(wait.count()));
    if (ready > 0) return true;  // room, or an error that the write will report
    if (ready == 0 || errno != EINTR) return false;
    wait = std::chrono::ceil<std::chrono::milliseconds>(give_up_at - steady_clock::now());
  }
  return false;
}

}  // namespace

// A write that the descriptor keeps waiting ends when a signal comes, with an error or with the
// bytes it took by then (the handlers do not restart it). (The loop is not write_fully's, which
// goes on after an interruption whatever it was for.)
HandedOver hand_over_until_the_end(int fd, std::string_view bytes, EndWait& wait) noexcept {
  HandedOver done;
  while (done.bytes < bytes.size()) {
    if (termination_pending()) {
      done.stopped = true;
      break;
    }
    std::size_t piece = bytes.size() - done.bytes;
    if (const auto left = wait.left()) {
      if (!takes_bytes_within(fd, *left)) break;
      piece = std::min<std::size_t>(piece, PIPE_BUF);
    }
    const ssize_t put = ::write(fd, bytes.data() + done.bytes, piece);
    if (put > 0) {
      done.bytes += static_cast<std::size_t>(put);
    } else if (put == 0 || errno != EINTR) {
      break;  // refused: the rest is dropped
    }
  }
  return done;
}

bool FdSink::hand_over(std::string_view bytes) noexcept {
  return !hand_over_until_the_end(fd_, bytes, end_wait()).stopped;
}

void write_standard_output(std::string_view bytes) {
  EndWait wait;
  hand_over_until_the_end(STDOUT_FILENO, bytes, wait);
}

void write_standard_error(std::string_view bytes) {
  EndWait wait;
  hand_over_until_the_end(STDERR_FILENO, bytes, wait);
}

}  // namespace veskar::platform
