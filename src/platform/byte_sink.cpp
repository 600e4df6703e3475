#include "platform/byte_sink.hpp"

#include <unistd.h>

#include <cerrno>

namespace veskar::platform {

namespace {
constexpr std::size_t kFlushAt = 8192;
}

void FdSink::write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kFlushAt) flush();
}

void FdSink::flush() {
  std::string_view rest = buffer_;
  while (!rest.empty()) {
    ssize_t n = ::write(fd_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // refused or cut short: dropped, as the DOS console output was
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  buffer_.clear();
}

}  // namespace veskar::platform
