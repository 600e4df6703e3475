// Keys from redirected standard input on a handle: a file, a pipe, a device.
#pragma once

#include "platform/redirected_keys.hpp"
#include "platform/windows/win32.hpp"

namespace veskar::platform {

class HandleKeys final : public RedirectedKeys {
 public:
  explicit HandleKeys(HANDLE input) : input_(input) {}

 private:
  Read read_more(std::span<std::uint8_t> into) override;

  HANDLE input_;
};

}  // namespace veskar::platform
