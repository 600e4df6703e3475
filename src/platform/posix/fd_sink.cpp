/*
 * Sends the sink's bytes on through write_fully, which resumes after short writes.
 */
#include "platform/posix/fd_sink.hpp"

#include "platform/posix/fd_write.hpp"

namespace veskar::platform {

void FdSink::hand_over(std::string_view bytes) {
  write_fully(fd_, bytes.data(), bytes.size());
}

}  // namespace veskar::platform
