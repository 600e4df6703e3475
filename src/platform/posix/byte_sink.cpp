#include "platform/posix/byte_sink.hpp"

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/signals.hpp"

namespace veskar::platform {

// A write that a pipe nobody empties keeps waiting ends when a signal comes, with an error or
// with the bytes it took by then, and a request to end is looked at before every write: the
// request ends the run at once. After it, the end sequence's own bytes get a short wait, a piece
// at a time that a pipe with room takes whole without waiting; what does not go by then is given
// up. (The loop is not write_fully's, which goes on after a short write.)
bool FdSink::hand_over(std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    if (termination_pending()) return false;
    std::size_t piece = bytes.size();
    if (const auto wait = wait_left()) {
      if (!takes_bytes_within(*wait)) break;
      piece = std::min<std::size_t>(piece, PIPE_BUF);
    }
    const ssize_t put = ::write(fd_, bytes.data(), piece);
    if (put > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
    } else if (put == 0 || errno != EINTR) {
      break;  // refused: the rest is dropped
    }
  }
  return true;
}

bool FdSink::takes_bytes_within(std::chrono::milliseconds wait) noexcept {
  using std::chrono::steady_clock;
  const steady_clock::time_point give_up_at = steady_clock::now() + wait;
  while (wait.count() > 0) {
    pollfd out{fd_, POLLOUT, 0};
    const int ready = ::poll(&out, 1, static_cast<int>(wait.count()));
    if (ready > 0) return true;  // room, or an error that the write will report
    if (ready == 0 || errno != EINTR) return false;
    wait = std::chrono::ceil<std::chrono::milliseconds>(give_up_at - steady_clock::now());
  }
  return false;
}

void write_standard_output(std::string_view bytes) {
  FdSink(STDOUT_FILENO).write(bytes);
}

void write_standard_error(std::string_view bytes) {
  FdSink(STDERR_FILENO).write(bytes);
}

}  // namespace veskar::platform
