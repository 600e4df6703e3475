/*
 * Loops over a caller-supplied write call, adding up the bytes taken.
 */
#include "platform/fd_write.hpp"

#include <cerrno>

namespace veskar::platform {

std::size_t write_fully(int fd, const char* bytes, std::size_t size, WriteCall put) noexcept {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = put(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // A zero return ends it too, else the loop could spin forever.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace veskar::platform
