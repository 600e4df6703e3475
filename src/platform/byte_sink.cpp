#include "platform/byte_sink.hpp"

#include "platform/signals.hpp"

namespace veskar::platform {
namespace {
constexpr std::size_t kFlushAt = 8192;
// What the end sequence of a request to end gives an output, in all: a run ended from outside is
// gone within a second.
constexpr std::chrono::milliseconds kEndWait{200};
}  // namespace

void BufferedSink::write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kFlushAt) flush();
}

void BufferedSink::flush() {
  if (buffer_.empty()) return;
  const bool whole = hand_over(buffer_);
  buffer_.clear();
  if (!whole) termination_point();
}

void BufferedSink::last_flush() noexcept {
  if (!buffer_.empty()) hand_over(buffer_);
  buffer_.clear();
}

std::optional<std::chrono::milliseconds> EndWait::left() noexcept {
  if (!termination_taken()) return std::nullopt;
  const auto now = std::chrono::steady_clock::now();
  if (!give_up_at_) give_up_at_ = now + kEndWait;
  if (now >= *give_up_at_) return std::chrono::milliseconds::zero();
  return std::chrono::ceil<std::chrono::milliseconds>(*give_up_at_ - now);
}

}  // namespace veskar::platform
