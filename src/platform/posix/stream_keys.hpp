// Keys from redirected standard input: every byte is the character key with that byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/keys.hpp"

namespace veskar::platform {

class StreamKeys final : public KeySource {
 public:
  explicit StreamKeys(int fd);

  // A byte of the input always counts as waiting, so take() reads (and blocks on a pipe) with
  // or without `wait`. std::nullopt once the input has ended. An interrupt signal comes as the
  // Ctrl+Break key; a termination signal throws (check_termination) while it blocks.
  std::optional<Key> take(bool wait) override;
  bool ended() const override { return ended_; }
  // The bytes of standard input are no typed-ahead keys: they stay. Only a pending Ctrl+Break
  // is thrown away.
  void discard() override;

 private:
  bool fill();

  int fd_;
  std::uint8_t buffer_[4096];
  std::size_t next_ = 0;
  std::size_t size_ = 0;
  bool ended_ = false;
  bool interrupted_ = false;
};

}  // namespace veskar::platform
