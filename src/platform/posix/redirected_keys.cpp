#include "platform/posix/redirected_keys.hpp"

#include <unistd.h>

#include <cerrno>

#include "platform/posix/signals.hpp"

namespace veskar::platform {

// Waits on the descriptor and on the signal pipe, so that a signal is seen while a pipe is
// empty. Where poll cannot watch the descriptor, read says what it has.
RedirectedKeys::Read StreamKeys::read_more(std::span<std::uint8_t> into) {
  if (wait_for_input(fd_, -1) == Readiness::nothing) return {};
  const ssize_t got = ::read(fd_, into.data(), into.size());
  if (got > 0) return {static_cast<std::size_t>(got), false};
  if (got < 0 && errno == EINTR) return {};
  return {0, true};
}

}  // namespace veskar::platform
