// A byte sink on a descriptor: standard output or standard error.
#pragma once

#include <string_view>

#include "platform/byte_sink.hpp"

namespace veskar::platform {

class FdSink final : public BufferedSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  ~FdSink() override { flush(); }
  FdSink(const FdSink&) = delete;
  FdSink& operator=(const FdSink&) = delete;

 private:
  void hand_over(std::string_view bytes) override;

  int fd_;
};

}  // namespace veskar::platform
