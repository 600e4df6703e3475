#include "platform/byte_sink.hpp"

namespace veskar::platform {
namespace {
constexpr std::size_t kFlushAt = 8192;
}

void BufferedSink::write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kFlushAt) flush();
}

void BufferedSink::flush() {
  if (!buffer_.empty()) hand_over(buffer_);
  buffer_.clear();
}

}  // namespace veskar::platform
