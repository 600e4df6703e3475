// Standard output of the page: the terminal widget, as the display's bytes are.
#pragma once

#include <string_view>

#include "platform/byte_sink.hpp"

namespace veskar::platform::browser {

// Kept until flushed, like standard output on any host, so that the report and what the display
// drew reach the widget in the order the program flushed them. The widget takes every byte, and
// the page has no requests to end that could stop it.
class PageSink final : public BufferedSink {
 public:
  PageSink() = default;
  ~PageSink() override { last_flush(); }
  PageSink(const PageSink&) = delete;
  PageSink& operator=(const PageSink&) = delete;

 private:
  bool hand_over(std::string_view bytes) noexcept override;
};

}  // namespace veskar::platform::browser
