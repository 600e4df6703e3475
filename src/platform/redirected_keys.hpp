// Keys from redirected standard input: every byte is the character key with that byte, and an
// interrupt comes as the Ctrl+Break key ahead of the bytes not taken yet. The host says how the
// bytes arrive (read_more).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/keys.hpp"

namespace veskar::platform {

class RedirectedKeys : public KeySource {
 public:
  // A byte of the input always counts as waiting, so take() reads (and blocks on a pipe) with
  // or without `wait`. std::nullopt once the input has ended. A request to end throws
  // (safe_point) while it blocks.
  std::optional<Key> take(bool wait) override;
  bool ended() const override { return ended_; }
  // The bytes of standard input are no typed-ahead keys: they stay. Only a pending Ctrl+Break
  // is thrown away.
  void discard() override;

 protected:
  RedirectedKeys() = default;

  struct Read {
    std::size_t bytes = 0;  // 0 with `ended` false: woken by a request from outside
    bool ended = false;     // the end of the input, or an error that ends it
  };
  // Blocks until the input has bytes (reading them into `into`) or ends, or until a request
  // from outside (a signal) wakes it.
  virtual Read read_more(std::span<std::uint8_t> into) = 0;

 private:
  std::uint8_t buffer_[4096];
  std::size_t next_ = 0;
  std::size_t size_ = 0;
  bool ended_ = false;
};

}  // namespace veskar::platform
