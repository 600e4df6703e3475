#include "platform/decoded_keys.hpp"

namespace veskar::platform {

DecodedKeys::DecodedKeys(std::uint8_t erase, std::chrono::milliseconds pause,
                         const TypedBytes& typed)
    : pause_(pause), decoder_(erase, typed) {}

void DecodedKeys::received(const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) decoder_.feed(bytes[i]);
  if (count > 0) last_byte_ = std::chrono::steady_clock::now();
}

void DecodedKeys::end_of_sequence() {
  if (decoder_.mid_sequence()) decoder_.timeout();
}

void DecodedKeys::push_key(Key key) {
  while (auto decoded = decoder_.next()) keys_.push_back(*decoded);
  keys_.push_back(key);
}

void DecodedKeys::settle() {
  // A sequence begun and paused long enough stands as what it is.
  if (decoder_.mid_sequence() && std::chrono::steady_clock::now() - last_byte_ >= pause_) {
    decoder_.timeout();
  }
  while (auto key = decoder_.next()) keys_.push_back(*key);
}

std::optional<Key> DecodedKeys::take(bool wait) {
  // Without waiting: one look at what has come. Waiting: block until a key is decoded, with a
  // deadline only while a sequence is begun.
  bool looked = false;
  while (keys_.empty() && !ended_) {
    if (!wait && looked) {
      // Nothing more has come, and an Esc that may begin a sequence has to wait its pause.
      break;
    }
    int timeout_ms = wait ? -1 : 0;
    if (wait && decoder_.mid_sequence()) {
      const auto left = pause_ - std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - last_byte_);
      timeout_ms = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
    fill(timeout_ms);
    settle();
    looked = true;
  }
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void DecodedKeys::discard() {
  keys_.clear();
  decoder_.reset();
}

}  // namespace veskar::platform
