// A byte sink on a standard handle: standard output or standard error.
#pragma once

#include "platform/byte_sink.hpp"
#include "platform/windows/win32.hpp"

namespace veskar::platform {

// A byte sink on a standard handle: the bytes as they are, with no text mode of a C runtime
// between. The handle is looked up at each hand-over, as the standard streams may be claimed
// after the sink is made.
class HandleSink final : public BufferedSink {
 public:
  explicit HandleSink(DWORD which) : which_(which) {}
  ~HandleSink() override { last_flush(); }
  HandleSink(const HandleSink&) = delete;
  HandleSink& operator=(const HandleSink&) = delete;

 private:
  bool hand_over(std::string_view bytes) noexcept override;

  DWORD which_;
};

}  // namespace veskar::platform
