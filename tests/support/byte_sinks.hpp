// Standard output for tests: one sink that keeps what it is given, one that drops it; and a
// terminal that keeps what a terminal display sends it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "platform/byte_sink.hpp"
#include "platform/terminal_display.hpp"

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

class RecordingOutput final : public platform::TerminalOutput {
 public:
  std::size_t write(std::string_view bytes) override {
    sent_.append(bytes);
    return bytes.size();
  }
  // What was sent since the last take.
  std::string take() { return std::exchange(sent_, {}); }

 private:
  std::string sent_;
};

}  // namespace veskar::testing
