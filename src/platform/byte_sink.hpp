// Standard output as a byte sink: buffered, and a write that the system refuses or cuts short
// goes unnoticed (a closed pipe never stops the program).
#pragma once

#include <string>
#include <string_view>

namespace veskar::platform {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(std::string_view bytes) = 0;
  virtual void flush() = 0;
};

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
