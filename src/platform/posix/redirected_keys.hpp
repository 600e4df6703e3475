// Keys from redirected standard input on a descriptor: a file, a pipe, a device.
#pragma once

#include "platform/redirected_keys.hpp"

namespace veskar::platform {

class StreamKeys final : public RedirectedKeys {
 public:
  explicit StreamKeys(int fd) : fd_(fd) {}

 private:
  Read read_more(std::span<std::uint8_t> into) override;

  int fd_;
};

}  // namespace veskar::platform
