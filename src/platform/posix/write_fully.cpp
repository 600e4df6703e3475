/*
 * Repeats a write from the first byte not yet taken until none is left or the host stops it.
 */
#include "platform/posix/write_fully.hpp"

#include <cerrno>

namespace veskar::platform {

Written write_fully(int fd, const char* bytes, std::size_t size, WriteCall put,
                    void (*interrupted)()) {
  Written done;
  while (done.bytes < size) {
    const ssize_t n = put(fd, bytes + done.bytes, size - done.bytes);
    if (n < 0 && errno == EINTR) {
      if (interrupted != nullptr) interrupted();
      continue;
    }
    if (n < 0) done.error = errno;
    // A return of 0 stops too, with error still 0: only bytes below size shows it.
    if (n <= 0) break;
    done.bytes += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace veskar::platform
