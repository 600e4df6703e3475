#include "platform/posix/fd_sink.hpp"

#include "platform/posix/fd_write.hpp"

namespace veskar::platform {

namespace {
constexpr std::size_t kFlushAt = 8192;
}

void FdSink::write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kFlushAt) flush();
}

void FdSink::flush() {
  // What the host refuses is dropped, as the DOS console output was.
  write_fully(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
}

}  // namespace veskar::platform
