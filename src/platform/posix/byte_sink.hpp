// A byte sink on a descriptor: standard output or standard error.
#pragma once

#include <chrono>
#include <string_view>

#include "platform/byte_sink.hpp"

namespace veskar::platform {

class FdSink final : public BufferedSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  ~FdSink() override { last_flush(); }
  FdSink(const FdSink&) = delete;
  FdSink& operator=(const FdSink&) = delete;

 private:
  bool hand_over(std::string_view bytes) noexcept override;
  // Whether the descriptor takes bytes within the wait.
  bool takes_bytes_within(std::chrono::milliseconds wait) noexcept;

  int fd_;
};

}  // namespace veskar::platform
