#include "platform/redirected_keys.hpp"

#include "platform/signals.hpp"

namespace veskar::platform {

std::optional<Key> RedirectedKeys::take(bool) {
  for (;;) {
    if (take_interrupt()) return Key::break_key();
    if (ended_) return std::nullopt;
    if (next_ < size_) return Key::stream_byte(buffer_[next_++]);
    const Read got = read_more(buffer_);
    next_ = 0;
    size_ = got.bytes;
    ended_ = got.ended;
    // What woke the read is looked at before its bytes are taken.
    safe_point();
  }
}

void RedirectedKeys::discard() {
  while (take_interrupt()) {
  }
}

}  // namespace veskar::platform
