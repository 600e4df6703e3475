// Standard output for tests: one sink that keeps what it is given, one that drops it.
#pragma once

#include <string>
#include <string_view>

#include "platform/byte_sink.hpp"

namespace veskar::testing {

// Keeps every byte written, and counts the flushes.
class RecordingSink final : public platform::ByteSink {
 public:
  void write(std::string_view bytes) override { bytes_ += bytes; }
  void flush() override { ++flushes_; }
  const std::string& bytes() const { return bytes_; }
  int flushes() const { return flushes_; }

 private:
  std::string bytes_;
  int flushes_ = 0;
};

class NullSink final : public platform::ByteSink {
 public:
  void write(std::string_view) override {}
  void flush() override {}
};

}  // namespace veskar::testing
