// Standard output of the page: the terminal widget, as the display's bytes are.
#pragma once

#include <string>
#include <string_view>

#include "platform/byte_sink.hpp"

namespace veskar::platform::browser {

// Kept until flushed, like standard output on any host, so that the report and what the display
// drew reach the widget in the order the program flushed them.
class PageSink final : public ByteSink {
 public:
  ~PageSink() override { flush(); }
  void write(std::string_view bytes) override { buffer_.append(bytes); }
  void flush() override;

 private:
  std::string buffer_;
};

}  // namespace veskar::platform::browser
