// A byte sink on a descriptor: standard output or standard error.
#pragma once

#include <string>
#include <string_view>

#include "platform/byte_sink.hpp"

namespace veskar::platform {

class FdSink final : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  ~FdSink() override { flush(); }
  FdSink(const FdSink&) = delete;
  FdSink& operator=(const FdSink&) = delete;

  void write(std::string_view bytes) override;
  void flush() override;

 private:
  int fd_;
  std::string buffer_;
};

}  // namespace veskar::platform
